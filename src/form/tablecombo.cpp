#include "form/tablecombo.h"

#include "database/error.h"
#include "database/store.h"
#include "form/msgbox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace form {

TableCombo::TableCombo(db::Store& store, std::string_view table, std::string_view field, QWidget* parent)
    : QComboBox(parent), store_(store), field_(field), cursor_(store, table)
{
    setEditable(true);
    // A typed text stays exactly as typed: no completion to a longer name, no case folding to a
    // listed one (without a completer the box matches its list case-sensitively), and Enter adds
    // nothing to the list.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
    cursor_.setOrder(field_);
    reload();
    connect(this, &QComboBox::activated, this, &TableCombo::follow);
}

bool TableCombo::reload()
{
    const QString typed = currentText();
    QStringList values;
    try {
        db::Cursor c(store_, cursor_.table().name);
        c.setOrder(field_);
        for (bool on = c.first(); on; on = c.next())
            values << c.current().text(field_).trimmed();
    } catch (const db::Error& e) {
        reportError(e);
        return false;
    }
    blockSignals(true);
    clear();
    addItems(values);
    setCurrentIndex(-1);
    setEditText(typed);
    blockSignals(false);
    return true;
}

void TableCombo::reportError(const db::Error& e)
{
    msgbox::stop(window(), window()->windowTitle(), e.message());
}

void TableCombo::showPopup()
{
    // Rows added by other screens since the box was filled are offered too.
    if (reload())
        QComboBox::showPopup();
}

void TableCombo::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_PageDown || e->key() == Qt::Key_PageUp) {
        step(e->key() == Qt::Key_PageDown);
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void TableCombo::step(bool forward)
{
    try {
        bool on = forward ? cursor_.next() : cursor_.previous();
        if (!on)
            on = forward ? cursor_.last() : cursor_.first();
        if (!on)
            return; // an empty table: nothing to show
        setEditText(cursor_.current().text(field_).trimmed());
        emit stepped();
    } catch (const db::Error& e) {
        reportError(e);
    }
}

void TableCombo::follow(int index)
{
    // A name picked from the list: the next step goes on from its row.
    if (index >= 0) {
        try {
            cursor_.seek(itemText(index));
        } catch (const db::Error& e) {
            reportError(e);
        }
    }
}

} // namespace form

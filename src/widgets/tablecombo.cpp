#include "widgets/tablecombo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

namespace widgets {

TableComboBox::TableComboBox(QWidget* parent) : QComboBox(parent), model_(new LazyTableModel(this))
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setMaxVisibleItems(12);
    if (auto* lv = qobject_cast<QListView*>(view()))
        lv->setUniformItemSizes(true);
    connect(this, qOverload<int>(&QComboBox::activated), this, &TableComboBox::onActivated);
}

void TableComboBox::bind(db::Store& store, std::string_view table, std::string_view field, std::string_view order,
                         bool editable)
{
    field_ = field;
    setEditable(editable);
    if (editable) {
        // No completion and no search of the list on Enter: both would read every row. The
        // completer that an editable box comes with goes before the model is set: attached, it
        // would be handed the model and read every row of it there and then.
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
        setDuplicatesEnabled(true);
        // Leaving the box must not search the list for the typed text either: the search reads
        // every row, and a match would count as picking that row from the list.
        disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    }
    model_->showTable(store, table, order.empty() ? db::Order::stored() : db::Order::by(order));
    setModel(model_);
    setModelColumn(model_->table()->indexOf(field));
    cursor_.emplace(store, table);
    cursor_->setOrder(order);
    clearValue();
}

QString TableComboBox::value() const
{
    return isEditable() ? currentText() : (currentIndex() < 0 ? QString() : currentText());
}

void TableComboBox::setValue(const QString& text)
{
    if (isEditable()) {
        setCurrentIndex(-1);
        setEditText(text);
    } else {
        setCurrentIndex(text.isEmpty() ? -1 : findText(text));
    }
}

void TableComboBox::clearValue()
{
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(QString());
    reached_ = db::Row();
    if (cursor_) {
        // Before the first row: the first PageDown reaches it.
        cursor_->first();
        cursor_->previous();
    }
}

void TableComboBox::reach(const db::Row& row)
{
    reached_ = row;
    try {
        if (cursor_)
            cursor_->goTo(row.rowid());
    } catch (const std::exception&) {
        // The table cannot be read just now: stepping goes on from where it was.
    }
    setValue(row.text(field_));
}

void TableComboBox::refreshList()
{
    const QString keep = value();
    model_->refresh();
    setValue(keep);
}

void TableComboBox::showPopup()
{
    const QString keep = value();
    model_->refreshIfChanged();
    if (isEditable())
        setEditText(keep);
    QComboBox::showPopup();
}

void TableComboBox::step(bool forward)
{
    if (!cursor_)
        return;
    try {
        bool on = forward ? cursor_->next() : cursor_->previous();
        if (!on)
            on = forward ? cursor_->last() : cursor_->first(); // stay on the end row
        if (!on)
            return; // empty table
    } catch (const std::exception&) {
        return;
    }
    reached_ = cursor_->current();
    setValue(reached_.text(field_));
    emit stepped(reached_);
}

void TableComboBox::onActivated(int index)
{
    const db::Row row = model_->rowAt(index);
    if (row.isNull())
        return;
    reach(row); // the table unreadable just now, the pick stands all the same
    emit picked(row);
}

void TableComboBox::keyPressEvent(QKeyEvent* e)
{
    // The numeric keypad's PageDown and PageUp (NumLock off) come with the keypad's modifier.
    if (stepping_ && (e->key() == Qt::Key_PageDown || e->key() == Qt::Key_PageUp) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        step(e->key() == Qt::Key_PageDown);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit enterPressed();
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

} // namespace widgets

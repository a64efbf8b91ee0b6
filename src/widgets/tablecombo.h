#pragma once
// A combo box whose list is one column of a table (operators, customers, suppliers, employees,
// product codes, part numbers, settlement methods). Its list reads only the rows in view.
// PageDown steps to the next row of the table and PageUp to the previous one, and the box shows
// the reached row's value; at the last row PageDown stays, at the first PageUp stays. A box that
// shows nothing yet starts before the first row, so the first PageDown shows the first row.

#include "database/cursor.h"
#include "widgets/lazytablemodel.h"

#include <QComboBox>

#include <optional>

namespace widgets {

class TableComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TableComboBox(QWidget* parent = nullptr);

    // Lists `field` of `table` in the order of the keyed field `order` (stored order when empty),
    // and steps through the table in that order. `editable`: typed text is accepted as it stands.
    void bind(db::Store& store, std::string_view table, std::string_view field, std::string_view order = {},
              bool editable = true);
    void setStepping(bool on) { stepping_ = on; }

    QString value() const; // what the box shows
    void setValue(const QString& text);
    // Empties the box; stepping starts again before the first row.
    void clearValue();
    // Shows a row of the table found otherwise (a lookup of what was typed): stepping goes on from
    // it, as from a row stepped to or picked.
    void reach(const db::Row& row);
    // The row that stepping or picking from the list last reached (null when none).
    const db::Row& reachedRow() const { return reached_; }
    LazyTableModel* rows() const { return model_; }
    // Reads the list again (after the table changed).
    void refreshList();
    // The list shows the table as it is now.
    void showPopup() override;

signals:
    void stepped(const db::Row& row);
    void picked(const db::Row& row);
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void step(bool forward);
    void onActivated(int index);

    LazyTableModel* model_;
    std::optional<db::Cursor> cursor_;
    std::string_view field_;
    db::Row reached_;
    bool stepping_ = true;
};

} // namespace widgets

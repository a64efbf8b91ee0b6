#pragma once
// A combo box bound to one text field of a table (operator, customer, supplier, employee,
// product-code and part-number lists). Its list holds the field of every row in the field's
// order, and it also takes a typed text. PageDown steps the box's own cursor to the next row
// and PageUp to the previous one; the box then shows the value of the row reached. At the last
// row PageDown stays there, at the first row PageUp stays there. The cursor starts before the
// first row, so the first PageDown shows the first row.

#include "database/cursor.h"

#include <QComboBox>

#include <string_view>

namespace db {
class Error;
class Store;
}

namespace form {

class TableCombo : public QComboBox {
    Q_OBJECT
public:
    // The field must be one of the table's orders.
    TableCombo(db::Store& store, std::string_view table, std::string_view field, QWidget* parent = nullptr);

    // The typed or shown text, as it stands in the box.
    QString text() const { return currentText(); }
    void setText(const QString& t) { setEditText(t); }

    // Reads the list afresh from the table; the text in the box stays as it is. A failure of the
    // store is reported in a stop box and leaves the list as it was (false).
    bool reload();

    db::Cursor& cursor() { return cursor_; }

    void showPopup() override;

signals:
    // PageDown or PageUp has shown a row.
    void stepped();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void step(bool forward);
    void reportError(const db::Error& e);
    void follow(int index);

    db::Store& store_;
    std::string_view field_;
    db::Cursor cursor_;
};

} // namespace form

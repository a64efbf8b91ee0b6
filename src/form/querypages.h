#pragma once
// The two pages of the enquiry screens: the detail page, one read-only box per column of a table,
// each captioned with the column's name (the label is the box's buddy), two to a line in the order
// given and the tab order the same; and the list page, a grid of whole rows headed by the column
// names.

#include "database/row.h"

#include <QWidget>

#include <string_view>
#include <vector>

class QLineEdit;
class QTabWidget;

namespace widgets {
class Grid;
}

namespace form {

// The detail page's boxes; they show one row, and a null row shows them blank.
class DetailBoxes : public QWidget {
    Q_OBJECT
public:
    DetailBoxes(const db::TableDef& table, const std::vector<std::string_view>& columns, QWidget* parent = nullptr);

    // Shows the row's values (blank boxes for a null row); dates follow the run's date format.
    void show(const db::Row& row);
    // The box of a column (its object name is the column's name).
    QLineEdit* box(std::string_view column) const;
    const std::vector<QLineEdit*>& boxes() const { return boxes_; }

private:
    void fill();

    const db::TableDef& table_;
    std::vector<int> fields_; // the place of each box's column in the table
    std::vector<QLineEdit*> boxes_;
    db::Row row_;
};

// The page frame of an enquiry screen: "pages" with the detail page ("detailPage") and the list
// page ("listPage", its grid "grid"), captioned as given.
struct QueryPages {
    QTabWidget* pages = nullptr;
    DetailBoxes* boxes = nullptr;
    widgets::Grid* grid = nullptr;
};
QueryPages buildQueryPages(QWidget* window, const db::TableDef& table, const std::vector<std::string_view>& columns,
                           const QString& detailCaption, const QString& listCaption);

} // namespace form

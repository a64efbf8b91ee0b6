/*
 * Builds the read-only tab frame of an enquiry screen: buildQueryPages creates the window's tabs,
 * and DetailBoxes shows one row in locked boxes. The constructor fills fields_ and boxes_ in step,
 * and fill and box read both by the same index. show keeps a copy of the row, so the date format
 * signal can have fill redraw it without the caller's help. The grid gets no rows here; that is
 * left to whoever receives the QueryPages.
 */
#include "form/querypages.h"

#include "form/listexport.h"
#include "session/setting.h"
#include "widgets/grid.h"
#include "widgets/lazytablemodel.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace form {

DetailBoxes::DetailBoxes(const db::TableDef& table, const std::vector<std::string_view>& columns, QWidget* parent)
    : QWidget(parent), table_(table)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    int labelChars = 0;
    for (std::string_view c : columns)
        labelChars = std::max(labelChars, int(table.field(c).qname().size()));
    // One full-width character per character of the longest name: for a name of four it is 4
    // widths plus 6 pixels.
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("中")) * labelChars + 6;
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("0")) * 18 + 16;

    int row = 0, col = 0;
    QWidget* previous = nullptr;
    for (std::string_view c : columns) {
        const db::FieldDef& f = table.field(c);
        auto* box = new QLineEdit(this);
        box->setObjectName(f.qname());
        box->setReadOnly(true);
        // Read-only boxes are shaded, as the locked boxes of the record screens are.
        QPalette pal = box->palette();
        pal.setColor(QPalette::Base, QColor(0xf3, 0xf3, 0xf1));
        box->setPalette(pal);
        if (f.kind == db::Kind::Number)
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* label = new QLabel(f.qname(), this);
        label->setBuddy(box);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(labelWidth);
        grid->addWidget(label, row, col);
        if (f.kind == db::Kind::Text) {
            grid->addWidget(box, row, col + 1);
        } else {
            box->setMaximumWidth(numberWidth);
            grid->addWidget(box, row, col + 1, Qt::AlignLeft);
        }
        if (previous)
            setTabOrder(previous, box);
        previous = box;
        col += 2;
        if (col == 4) {
            col = 0;
            ++row;
        }
        fields_.push_back(table.indexOf(c));
        boxes_.push_back(box);
    }
    // The stretch goes to the first empty line. With 5 columns the loop ends on row 2 with col 2,
    // so row becomes 3; with 4 it ends on row 2 with col 0 and stays.
    if (col != 0)
        ++row;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);
    // A switch to four-digit years shows the dates on show in the new form.
    connect(&app::Settings::instance(), &app::Settings::dateFormatChanged, this, &DetailBoxes::fill);
}

void DetailBoxes::show(const db::Row& row)
{
    row_ = row;
    fill();
}

void DetailBoxes::fill()
{
    for (size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i]->setText(widgets::LazyTableModel::display(row_, fields_[i]));
        // setText leaves the cursor at the end, which would show the tail of a text wider than its
        // box.
        boxes_[i]->setCursorPosition(0);
    }
}

QLineEdit* DetailBoxes::box(std::string_view column) const
{
    // A column of the table that was given no box yields nullptr, so callers must be ready for
    // that.
    const int f = table_.indexOf(column);
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (fields_[i] == f)
            return boxes_[i];
    return nullptr;
}

QueryPages buildQueryPages(QWidget* window, const db::TableDef& table, const std::vector<std::string_view>& columns,
                           const QString& detailCaption, const QString& listCaption)
{
    QueryPages p;
    p.pages = new QTabWidget(window);
    p.pages->setObjectName(QStringLiteral("pages"));
    // Made without a parent, as the list page is; addTab below hands both to the tab widget, which
    // belongs to window.
    p.boxes = new DetailBoxes(table, columns);
    p.boxes->setObjectName(QStringLiteral("detailPage"));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("listPage"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(6, 6, 6, 6);
    p.grid = new widgets::Grid(list);
    p.grid->setObjectName(QStringLiteral("grid"));
    p.grid->setAccessibleName(listCaption);
    offerExport(p.grid);
    listLayout->addWidget(p.grid);
    p.pages->addTab(p.boxes, detailCaption);
    p.pages->addTab(list, listCaption);
    return p;
}

} // namespace form

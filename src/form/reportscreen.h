#pragma once
// The report screen: a selection of one table's rows listed, and previewed or printed through
// the screen's layout. The stock-out, stock-in and stock reports are this screen with a profile:
// the data that differs as plain fields, the few behaviours that differ as named switches.
//
// The screen holds its result set (`lindeping`), taken when it opens (every row of the table)
// and at each 查询 that passes its checks; the list shows it, and both output buttons run the
// layout over all of it, in its order. None of it writes to a table.
//
// Controls (object names): a date range (startDate, endDate) or a choice list (condition);
// cquery 查询; Grid1 the list; cpreview 打印预览; cprint 打印; cexit 退出.

#include "database/resultset.h"
#include "form/screen.h"

#include <QString>

#include <memory>
#include <string_view>

class QComboBox;
class QPushButton;

namespace report {
class Document;
}

namespace widgets {
class DateEdit;
class Grid;
class LazyTableModel;
}

namespace form {

struct ReportProfile {
    const char* formName;        // "chukureports"
    QString caption;             // window caption
    std::string_view table;      // the rows the report lists
    std::string_view orderField; // the order they are listed and printed in
    QString layout;              // the layout's name ("chuku": report/chuku.json)

    // ---- the behaviours that differ ----
    enum class Selection {
        DateRange, // the lines whose date lies between a first and a last day, both included
        Quantity,  // a choice of "All" or "数量>0" on the stock quantity
    };
    Selection selection = Selection::DateRange;
    std::string_view dateField = {};  // DateRange: the date tested
    bool dateCaption = false;          // "按日期查询" above the two date boxes
    bool focusStartOnOpen = false;     // the screen opens with the focus in the start-date box
    QString nothingFound;              // the box when a 查询 selects no row
    enum class FocusAfterNothing {
        StartDate, // to the start-date box
        Query,     // stays on 查询
        Unmoved,   // not moved at all
    };
    FocusAfterNothing afterNothing = FocusAfterNothing::StartDate;
};

class ReportScreen : public Screen {
    Q_OBJECT
public:
    ReportScreen(db::Store& store, QWidget* mainWindow, const ReportProfile& profile);

    const ReportProfile& profile() const { return profile_; }
    // The rows the list shows and the output buttons run over.
    const db::ResultSet& result() const { return result_; }

private:
    void build();
    void query();
    void preview();
    void print();
    // Replaces the result set and shows it; false (after a stop box) when the rows cannot be read.
    bool select(const db::Condition& where);
    void setOutputEnabled(bool on);
    // The screen's layout over its result set, or nullptr after a stop box naming what is wrong
    // with the layout's file.
    std::shared_ptr<report::Document> document();

    const ReportProfile profile_;
    db::ResultSet result_;

    widgets::DateEdit* start_ = nullptr;
    widgets::DateEdit* end_ = nullptr;
    QComboBox* condition_ = nullptr;
    QPushButton* query_ = nullptr;
    widgets::Grid* grid_ = nullptr;
    widgets::LazyTableModel* rows_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* exit_ = nullptr;
};

} // namespace form

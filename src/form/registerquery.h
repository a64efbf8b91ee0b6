#pragma once
// The register query: one pattern behind the stock-in, stock-out, sales-return and purchase-return
// enquiries.
//
// A search combines up to two conditions, each switched on by its own check box: a column
// condition (one column, one comparison, one text) and a range of ticket dates, both ends
// included; with both on, a line meets both. The lines found appear on the list page, and one
// line at a time on the detail page, which the navigation buttons step through their active
// selection.
//
// What differs between the four is a RegisterQueryProfile: the register and its captions, the
// family of comparison rules, the checks of each mode with their messages and focus, the message
// of a search that finds nothing, whether the result is sorted, which active selection the buttons
// move through, and where ticking the condition box puts the focus. Each screen's own file fills
// one in.

#include "database/resultset.h"
#include "form/columntest.h"
#include "form/querynav.h"
#include "form/screen.h"

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace widgets {
class DateEdit;
class Grid;
}

namespace form {

class DetailBoxes;

struct RegisterQueryProfile {
    // The controls a refusal or a tick puts the focus on.
    enum class Focus { ConditionBox, ColumnList, OperatorList, SearchText, StartDate, EndDate };
    // What a check of a mode refuses.
    enum class Missing {
        Always,           // the mode with neither box ticked
        Operator,         // the operator list is empty
        Text,             // the search text is empty (blanks only)
        OperatorOrText,
        Start,            // the start date is empty
        End,
        StartOrEnd,
    };
    struct Check {
        Missing missing;
        QString message; // a warning box titled "操作失败！"
        Focus focus;
    };
    // The checks of each mode, in the order they are made.
    struct Checks {
        std::vector<Check> both;
        std::vector<Check> conditionOnly;
        std::vector<Check> datesOnly;
        std::vector<Check> neither;
    };
    // The rows the navigation buttons move through once a search has found lines.
    enum class Selection {
        // The register itself, in ticket-number order, from the first line of the first ticket
        // found; the lines found are shown only on the list page.
        RegisterInTicketOrder,
        // The result set, shared by the list page and the detail page, for the rest of the
        // screen's life (an empty result after it shows blank boxes).
        ResultSet,
    };

    const char* formName; // "rukuquery"

    // ---- the register and its captions ----
    QString caption;
    std::string_view table;
    std::string_view ticketField; // also the index tag of the ticket-number order
    std::string_view dateField;
    QStringList searchColumns;    // what the column list offers; the first is shown at opening
    QString detailPage;
    QString listPage;
    std::vector<std::string_view> boxes; // the detail page, in order

    // ---- what differs between the screens ----
    ColumnRules rules = ColumnRules::Exact;
    Checks checks;
    // A refused search leaves the no-result flag as it was (otherwise the flag is cleared first,
    // as every search begins by clearing it).
    bool refusalKeepsNoResult = false;
    QString notFound;       // a search with the condition box ticked finds nothing
    QString nothingInRange; // a search by the dates alone finds nothing
    bool sortedByTicket = true; // the result in ticket-number order (lines of a ticket as stored)
    Selection selection = Selection::RegisterInTicketOrder;
    Focus conditionTickFocus = Focus::ColumnList;
};

class RegisterQuery : public Screen {
    Q_OBJECT
public:
    RegisterQuery(db::Store& store, QWidget* mainWindow, const RegisterQueryProfile& profile);

    const RegisterQueryProfile& profile() const { return profile_; }
    bool noResult() const { return nav_->noResult(); }
    // Whether the navigation buttons move through the last search's result.
    bool onResult() const { return nav_->selection() == &resultSelection_; }

    QSize sizeHint() const override;

private:
    using Focus = RegisterQueryProfile::Focus;
    using Missing = RegisterQueryProfile::Missing;

    void build();
    void search();
    // The first check of the ticked mode that refuses, if any.
    const RegisterQueryProfile::Check* refusal() const;
    bool lacks(Missing m) const;
    QWidget* widgetOf(Focus f) const;
    void conditionTicked(bool on);
    void datesTicked(bool on);
    void showCurrent();

    const RegisterQueryProfile profile_;
    TableSelection register_;
    db::ResultSet result_;
    ResultSelection resultSelection_{result_};
    QueryNavigation* nav_ = nullptr;

    QCheckBox* byCondition_ = nullptr;
    QComboBox* column_ = nullptr;
    QComboBox* operator_ = nullptr;
    QLineEdit* text_ = nullptr;
    QCheckBox* byDate_ = nullptr;
    widgets::DateEdit* start_ = nullptr;
    widgets::DateEdit* end_ = nullptr;
    QPushButton* search_ = nullptr;
    QTabWidget* pages_ = nullptr;
    DetailBoxes* boxes_ = nullptr;
    widgets::Grid* grid_ = nullptr;
    QPushButton* exit_ = nullptr;
};

} // namespace form

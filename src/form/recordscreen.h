#pragma once
// The record screen: one pattern behind the goods, customer, supplier and employee screens.
//
// Above a two-page frame stand the search controls (column list, operator list, search text,
// "查询"); the detail page holds one box per column of the table, the list page a grid of the
// table or of the last search result. Below stand the six edit buttons and the four navigation
// buttons. The screen keeps its own current row (a cursor on its table in code order), edit
// flag, no-result flag, active selection and search result.
//
// What differs between the screens is a RecordProfile: plain data (table, code, captions,
// messages) and a few named switches. Each screen's own file fills one in.

#include "database/cursor.h"
#include "database/resultset.h"
#include "form/screen.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace widgets {
class Grid;
}

namespace form {


struct RecordProfile {
    // One box of the detail page. Its entry follows the field's kind (text, number through the
    // "999999.99" mask, date); a text box may be made a multi-line box.
    struct Box {
        std::string_view column;
        bool wide = false;      // takes a whole line of the page
        bool multiLine = false; // a multi-line text box
    };
    struct Question {
        QString title;
        QString text;
    };

    // ---- the table and its code ----
    std::string_view table;
    std::string_view codeField; // also the index tag the screen steps through
    QString codePrefix;         // the code is the prefix and five digits

    // ---- captions ----
    QString caption;    // window
    QString detailPage; // page captions
    QString listPage;
    std::vector<Box> boxes;     // the detail page, in order; the first is the code
    QStringList searchColumns;  // what the column list offers; the first is shown at opening
    int labelChars = 5;         // width of the label column, in characters

    // ---- messages ----
    QString questionTitle; // title of the Save and Delete questions
    QString notFound;      // a search that found nothing
    QString emptyCode;     // Save with an empty code
    QString alreadyExists; // the second question of Save

    // ---- what differs between the screens ----

    // Prefix: "=" is plain equality (a value matches when it begins with the text), "<" and ">"
    // are ordered over the shorter length, "like" takes "%" and "_" as wildcards; the result
    // comes in stored order.
    // Exact: "=" is whole-text equality, "<" and ">" compare against the text followed by "*",
    // "like" is plain containment; the result comes sorted by code.
    enum class SearchRules { Prefix, Exact };
    SearchRules searchRules = SearchRules::Prefix;

    // Where the focus goes after the warning about an empty operator or text.
    enum class EmptyConditionFocus { Unmoved, OperatorList, TheEmptyBox };
    EmptyConditionFocus emptyConditionFocus = EmptyConditionFocus::Unmoved;
    // When a search ends with the focus on "第一个" (only ever when that button is enabled).
    enum class FirstButtonFocus { Always, WhenFound, Never };
    FirstButtonFocus searchEndsOnFirst = FirstButtonFocus::Always;

    // A search that found rows enables the navigation buttons (otherwise they keep their state).
    bool foundSearchEnablesNavigation = true;
    // Only the navigation buttons themselves enable "第一个": the browsing and modifying states
    // and a successful search leave it as it is.
    bool firstEnabledOnlyByNavigation = false;
    // "下一个" looks at the active selection (empty: message and lock) instead of the no-result flag.
    bool nextLooksAtActiveSelection = false;
    // Save with an empty code writes nothing and says nothing.
    bool silentEmptyCodeSave = false;
    // Leaving the last box forward (Tab, Enter) goes to "保存"; PageDown there as well.
    bool lastBoxLeadsToSave = false;
    bool pageDownInLastBoxLeadsToSave = false;
    // The first Add into an empty table switches every date to four-digit years.
    bool firstAddSwitchesToFourDigitYears = false;
    // Exit asks first (the window's close box never does).
    std::optional<Question> exitQuestion;
    // A code scanned into the search text (a barcode scanner types it and Enter in one burst)
    // finds the row whose first of these fields, or else the next, is exactly that code; empty:
    // a scan is typing like any other.
    std::vector<std::string_view> scanFields;
};

// The condition a search of the column list, operator list and search text stands for, by the
// screen's rules: "like", "=", ">" or "<" on the field.
db::Condition searchCondition(RecordProfile::SearchRules rules, std::string_view field, const QString& op, const QString& text);

class RecordScreen : public Screen {
    Q_OBJECT
public:
    RecordScreen(db::Store& store, QWidget* mainWindow, RecordProfile profile);
    ~RecordScreen() override;

    const RecordProfile& profile() const { return profile_; }
    bool editing() const { return editing_; }
    bool noResult() const { return noResult_; }

    // The code the next Add hands out, or nothing once the five digits are used up.
    std::optional<QString> nextCode();

    QSize sizeHint() const override;

private:
    struct BoxWidget;

    void buildControls();
    void buildDetailPage(QWidget* page);
    QPushButton* makeButton(const QString& text, const char* name);

    // The handlers of the controls.
    void search();
    // Shows what a search found (the result set is set) and moves the buttons and the focus.
    void showSearch();
    void scanned(const QString& code);
    void searchScanned(const QString& code);
    void first();
    void previous();
    void next();
    void last();
    void add();
    void modify();
    void save();
    void cancel();
    void remove();
    void exit();
    void pageChanged(int index);
    void gridRowChanged(int row);

    // The current row and the boxes.
    void showCurrent();
    void setEditing(bool on);
    db::Row readBoxes() const;
    void clearBoxes();
    bool activeSelectionEmpty();

    // The button states.
    void browsing();
    void listPageState();
    void addingState();
    void modifyingState();
    void lockNavigation();
    void enableNavigation();
    void setNavigation(bool firstPrev, bool nextLast);
    void focusFirstIfEnabled();

    RecordProfile profile_;
    db::Cursor cursor_;
    db::ResultSet result_; // the last search result
    bool editing_ = false;
    bool noResult_ = false;
    bool activeIsEmptyResult_ = false; // the active selection is the empty search result

    QComboBox* column_ = nullptr;
    QComboBox* operator_ = nullptr;
    QLineEdit* searchText_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QTabWidget* pages_ = nullptr;
    widgets::Grid* grid_ = nullptr;
    std::vector<BoxWidget> boxes_;
    QPushButton *add_, *save_, *cancel_, *modify_, *delete_, *exit_;
    QPushButton *first_, *previous_, *next_, *last_;
};

} // namespace form

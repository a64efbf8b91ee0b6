#pragma once
// The navigation of the enquiry screens: the buttons "第一个", "上一个", "下一个" and "最后一个",
// the no-result flag, and the active selection the buttons move through, with the rules of the
// two pages that go with them:
//
// - the active selection is a table itself, stepped by a cursor in stored order or an index
//   order (TableSelection), or a search result, stepped by its position (ResultSelection);
// - while the no-result flag is set the buttons move nothing;
// - showing the list page disables the four buttons, showing the detail page enables all four;
// - a line picked on the list page becomes the current row only while the list shows the active
//   selection itself; where the active selection is a result set, the buttons move the list's
//   selection with them.
//
// After every click, every page switch and every pick the screen is told (currentChanged) to show
// the current row on its detail page.

#include "database/cursor.h"
#include "database/resultset.h"

#include <QObject>

class QGroupBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace widgets {
class Grid;
}

namespace form {

// The rows the navigation buttons move through, with one current row.
class ActiveSelection {
public:
    virtual ~ActiveSelection() = default;
    virtual bool first() = 0;
    virtual bool last() = 0;
    // One row on or back. When there is none, the current row stays where it was and false is
    // returned.
    virtual bool next() = 0;
    virtual bool previous() = 0;
    // Whether the selection holds any row at all.
    virtual bool hasRows() = 0;
    // The current row as it stands; a null row when there is none.
    virtual db::Row current() = 0;
    // The row a user picked on a list that shows this selection, with its place on the list.
    virtual void pick(int place, const db::Row& row) = 0;
    // The place of the current row on a list that shows this selection; -1 when unknown.
    virtual int place() const { return -1; }
};

// A table in one of its orders, through a cursor of the screen's own.
class TableSelection final : public ActiveSelection {
public:
    TableSelection(db::Store& store, std::string_view table);
    db::Cursor& cursor() { return cursor_; }

    bool first() override { return cursor_.first(); }
    bool last() override { return cursor_.last(); }
    bool next() override;
    bool previous() override;
    bool hasRows() override;
    db::Row current() override;
    void pick(int place, const db::Row& row) override;

private:
    db::Store& store_;
    db::Cursor cursor_;
};

// A search result (the screen's own set, which the selection does not own), by its position.
class ResultSelection final : public ActiveSelection {
public:
    explicit ResultSelection(db::ResultSet& result) : result_(result) {}
    bool first() override { return result_.first(); }
    bool last() override { return result_.last(); }
    bool next() override;
    bool previous() override;
    bool hasRows() override { return !result_.isEmpty(); }
    db::Row current() override { return result_.current(); }
    void pick(int place, const db::Row&) override { result_.setPosition(place); }
    int place() const override { return result_.onRow() ? result_.position() : -1; }

private:
    db::ResultSet& result_;
};

class QueryNavigation : public QObject {
    Q_OBJECT
public:
    // Makes the four buttons (children of `window`) and takes over the page rules of `pages`, whose
    // second page is the list `list`.
    QueryNavigation(QWidget* window, QTabWidget* pages, widgets::Grid* list);

    // The group of the four buttons, to be laid out by the screen.
    QGroupBox* buttons() const { return group_; }
    QPushButton* firstButton() const { return first_; }

    void setSelection(ActiveSelection* selection) { selection_ = selection; }
    ActiveSelection* selection() const { return selection_; }
    // Whether the list page shows the active selection itself.
    void setListShowsSelection(bool on) { listShowsSelection_ = on; }
    bool listShowsSelection() const { return listShowsSelection_; }

    bool noResult() const { return noResult_; }
    void setNoResult(bool on) { noResult_ = on; }

    void enableAll() { setButtons(true, true); }
    void disableAll() { setButtons(false, false); }
    void focusFirst();
    // Selects the current row on the list, where the list shows a result set that is the active
    // selection.
    void followOnList();

signals:
    // The current row may have changed: the detail page shows it again.
    void currentChanged();

private:
    void firstClicked();
    void previousClicked();
    void nextClicked();
    void lastClicked();
    void pageShown(int index);
    void listRowPicked(int row);
    void setButtons(bool firstPrevious, bool nextLast);
    void moved();

    QWidget* window_;
    QTabWidget* pages_;
    widgets::Grid* list_;
    QGroupBox* group_;
    QPushButton *first_, *previous_, *next_, *last_;
    ActiveSelection* selection_ = nullptr;
    bool listShowsSelection_ = false;
    bool noResult_ = false;
    bool following_ = false; // the list's selection is being moved by the buttons
};

} // namespace form

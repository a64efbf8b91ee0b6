#pragma once
// Drives an enquiry screen through its real widgets (clicks, typing, check boxes, page tabs, the
// grid), over a fresh data directory, with every message box answered and recorded.

#include "database/store.h"
#include "form/registerquery.h"
#include "form/screen.h"
#include "support/boxes.h"
#include "support/tempdir.h"
#include "widgets/dateedit.h"
#include "widgets/grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <QDate>
#include <QPointer>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

namespace enquiries_test {

using testing_support::Boxes;
using testing_support::W;

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The four register queries, for tables of cases.
const form::RegisterQueryProfile& rukuquery();
const form::RegisterQueryProfile& chukuquery();
const form::RegisterQueryProfile& ckthquery();
const form::RegisterQueryProfile& rkthquery();
std::vector<const form::RegisterQueryProfile*> registerQueries();

class Driver {
public:
    explicit Driver(form::Screen* screen);
    ~Driver();
    form::Screen* screen() const { return screen_; }
    bool isOpen() const { return !screen_.isNull() && screen_->isVisible(); }

    QPushButton* button(const char* name) const;
    void click(const char* name);
    void first() { click("firstButton"); }
    void previous() { click("previousButton"); }
    void next() { click("nextButton"); }
    void last() { click("lastButton"); }
    void search() { click("searchButton"); }
    // "++++": first, previous, next, last; "+" enabled, "-" disabled.
    QString nav() const;

    QComboBox* combo(const char* name) const;
    QLineEdit* searchText() const;
    QCheckBox* check(const char* name) const;
    widgets::DateEdit* date(const char* name) const;
    // Ticks or clears a check box with a click, as the user does.
    void tick(const char* name, bool on);
    // Picks the column and the operator (empty: none) and puts the text in the search box.
    void condition(const QString& column, const QString& op, const QString& text);
    // Types a date into a date box as the user does ("07.17.03" typed as 071703).
    void typeDate(const char* name, const QString& digits);
    void setDate(const char* name, const QDate& d);

    // The detail page's box of a column.
    QString field(std::string_view column) const;
    std::vector<QString> fields() const; // every box, in order

    QTabWidget* pages() const;
    void listPage() { clickTab(1); }
    void detailPage() { clickTab(0); }
    widgets::Grid* grid() const;
    int gridRows() const;
    QString gridCell(int row, int col) const;
    // The first column of every row of the list.
    std::vector<QString> gridColumn(int col = 0) const;
    // Clicks a row of the list.
    void pickRow(int row);

    QString focusName() const;

private:
    void clickTab(int index);
    QPointer<form::Screen> screen_;
};

// One register line: ticket number, product code, product name, date; the other fields blank.
struct Line {
    QString ticket;
    QString code;
    QString name = {};
    QDate date = {};
    QString part = {};
};

class Fixture : public ::testing::Test {
protected:
    void TearDown() override;
    db::Store& store() { return data.store(); }

    // A stock row: code, part, name, quantity.
    void addStock(const QString& code, const QString& part = {}, const QString& name = {}, const char* quantity = "1");
    // Register lines, stored in the order given.
    void addLines(std::string_view table, const std::vector<Line>& lines);

    std::unique_ptr<Driver> open(form::Screen* s)
    {
        return std::make_unique<Driver>(s);
    }
    std::unique_ptr<Driver> open(const form::RegisterQueryProfile& p);

    testing_support::TempData data;
    Boxes boxes;
};

} // namespace enquiries_test

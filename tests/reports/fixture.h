#pragma once
// Fixtures of the report tests: a fresh data directory with the business's details, register
// lines and stock rows written as the movement screens write them, every message box answered
// and recorded, and a driver for the report screens through their real widgets.

#include "database/store.h"
#include "form/reportscreen.h"
#include "report/document.h"
#include "support/boxes.h"
#include "support/tempdir.h"

#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class QComboBox;

namespace widgets {
class DateEdit;
class Grid;
}

namespace report {
class PreviewWindow;
}

namespace reports_test {

db::Fixed2 num(const char* text);

// The three screens, for tables of cases.
const form::ReportProfile& chuku();
const form::ReportProfile& ruku();
const form::ReportProfile& kucun();

class Screen {
public:
    Screen(db::Store& store, const form::ReportProfile& p);
    ~Screen();
    form::ReportScreen* operator->() const { return w_; }
    form::ReportScreen* widget() const { return w_; }
    bool closed() const { return w_ == nullptr; }

    QPushButton* button(const char* name) const;
    widgets::DateEdit* start() const;
    widgets::DateEdit* end() const;
    QComboBox* condition() const;
    widgets::Grid* grid() const;
    // The rows the list shows, as "first field|second field".
    QStringList listed(int fields = 2) const;
    QWidget* focused() const;

    void click(const char* button);
    void focus(QWidget* w);
    // Types a date as the user does (month, day, year, two-digit year), replacing what the box holds.
    void typeDate(widgets::DateEdit* box, const QString& digits);
    // Steps the choice list with the arrow keys until it shows the entry at this place.
    void choose(int index);
    // The preview windows the screen has opened.
    QList<report::PreviewWindow*> previews() const;
    void closeWindow();

private:
    form::ReportScreen* w_;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Store& store() { return data.store(); }
    // A line of the stock-out register (ticket number's date is the line's date).
    void addOut(const QString& ticket, const char* code, const char* name, const char* qty, const char* price,
                const QString& customer = QStringLiteral("顺达汽修厂"));
    void addIn(const QString& ticket, const char* code, const char* name, const char* qty, const char* price,
               const QString& supplier = QStringLiteral("东风汽配供应公司"));
    void addStock(const char* code, const char* name, const char* qty, const char* price);
    // A document of the shipped layout over the whole register or stock table, in its screen's order.
    std::shared_ptr<report::Document> document(const form::ReportProfile& p, const db::Condition& where = {});

    testing_support::TempData data;
    testing_support::Boxes boxes;
};

// "2003-07-17ckd0001".
QString ticket(const char* letters, int day, int sequence);

} // namespace reports_test

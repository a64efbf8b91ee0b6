/*
 * Describes each record screen as one ScreenCase: how to create it, where its rows lie, what it
 * says and where it departs from the others. Suites built on RecordScreenTest run over
 * kAllScreens, so one test body serves four screens. A body seeds the store through c(), calls
 * open() and acts through the returned Driver, then reads rows back with find(). Rows that the
 * screen should meet when it starts have to be seeded before open().
 */
#pragma once
// The four record screens as a table of cases, for the behaviour they share.

#include "form/gysmanage.h"
#include "form/khmanage.h"
#include "form/spmanage.h"
#include "form/ygmanage.h"
#include "driver.h"
#include "session/setting.h"

#include <ostream>

namespace records_test {

// The cases below are filled in by position, so a new member in the middle shifts the values
// behind it.
struct ScreenCase {
    const char* name;
    // Returns a new screen that the caller owns; the Driver deletes it.
    form::RecordScreen* (*open)(db::Store&);
    std::string_view table;
    std::string_view code;
    std::string_view textField; // a text box that takes ASCII
    QString prefix;
    QString title;     // the Save and Delete questions
    QString emptyCode; // empty: Save with an empty code says nothing
    QString exists;
    QString notFound;
    bool nextBySelection;  // "下一个" looks at the active selection
    bool firstByNavOnly;   // only the navigation buttons enable "第一个"
    bool exitAsks;

    // Pads to five digits: with prefix SP, 1 gives SP00001. A longer number is not cut, so 123456
    // gives SP123456.
    QString code_(int n) const { return prefix + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')); }
    // Adds rows with the given numbers; the text box column holds "row<n>".
    void seed(db::Store& s, std::initializer_list<int> numbers) const
    {
        for (int n : numbers)
            s.insertNamed(table, {{code, code_(n)}, {textField, QStringLiteral("row%1").arg(n)}});
    }
    // i counts from 0 in code order, and at() throws when there are not so many rows.
    QString codeAt(db::Store& s, int i) const { return s.rows(table, {}, db::Order::by(code)).at(size_t(i)).text(code); }
    // Here n is the number inside the code, not a position; the result is empty if no row has that
    // code.
    std::optional<db::Row> find(db::Store& s, int n) const { return s.findFirst(table, db::Condition::exact(code, code_(n))); }
};

inline std::ostream& operator<<(std::ostream& o, const ScreenCase& c) { return o << c.name; }

inline const ScreenCase kGoods{"goods",
                               [](db::Store& s) -> form::RecordScreen* { return new form::SpManage(s, nullptr); },
                               db::tables::spinfo, "产品编号", "零件号", QStringLiteral("SP"),
                               QStringLiteral("产品管理系统"), QStringLiteral("产品编号不能为空"),
                               QStringLiteral("产品已经存在，要修改吗？"), QStringLiteral("产品不存在"),
                               false, false, false};
inline const ScreenCase kCustomers{"customers",
                                   [](db::Store& s) -> form::RecordScreen* { return new form::KhManage(s, nullptr); },
                                   db::tables::kh, "客户编号", "简称", QStringLiteral("KH"),
                                   QStringLiteral("客户管理系统"), QString(),
                                   QStringLiteral("客户已经存在，要修改吗？"), QStringLiteral("客户不存在"),
                                   true, false, false};
inline const ScreenCase kSuppliers{"suppliers",
                                   [](db::Store& s) -> form::RecordScreen* { return new form::GysManage(s, nullptr); },
                                   db::tables::gys, "供应商编号", "简称", QStringLiteral("GYS"),
                                   QStringLiteral("供应商管理系统"), QStringLiteral("供应商编号不能为空"),
                                   QStringLiteral("供应商已经存在，要修改吗？"), QStringLiteral("供应商不存在"),
                                   true, false, true};
inline const ScreenCase kEmployees{"employees",
                                   [](db::Store& s) -> form::RecordScreen* { return new form::YgManage(s, nullptr); },
                                   db::tables::yginfo, "员工编号", "职务", QStringLiteral("YG"),
                                   QStringLiteral("员工管理系统"), QStringLiteral("员工编号不能为空"),
                                   QStringLiteral("员工已经存在，要修改吗？"), QStringLiteral("员工不存在"),
                                   true, true, false};

// Holds copies of the four cases, so it must stay below them: their QString members have to be
// initialised first.
inline const ScreenCase kAllScreens[] = {kGoods, kCustomers, kSuppliers, kEmployees};

inline std::string caseName(const ::testing::TestParamInfo<ScreenCase>& i) { return i.param.name; }

// A fresh data directory, a screen of the case and the box recorder.
class RecordScreenTest : public ::testing::TestWithParam<ScreenCase> {
protected:
    const ScreenCase& c() const { return GetParam(); }
    db::Store& store() { return data.store(); }
    Driver& open()
    {
        driver = std::make_unique<Driver>(c().open(store()));
        return *driver;
    }
    // An Add on the empty employee table switches the process-wide year mode; without this it
    // would carry over.
    void TearDown() override { app::Settings::instance().resetForNewRun(); }

    TempData data;
    Boxes boxes;
    std::unique_ptr<Driver> driver;
};

} // namespace records_test

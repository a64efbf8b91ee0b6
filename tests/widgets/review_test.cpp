// A table-bound list whose table can no longer be read.

#include "widgets/tablecombo.h"
#include "support/tempdir.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace testing_support;

namespace {

// Another program damages the data file behind the open store: the list's table is gone. The
// rows the list had read before stay in it, and picking one of them must not end the program.
TEST(TableComboFailing, PickingARowOfATableThatCanNoLongerBeReadStillShowsThePick)
{
    TempData data;
    SKIP_ON_SERVER(data);
    for (const char* name : {"王明", "丁一"})
        data.store().insertNamed(db::tables::yginfo, {{"员工编号", QStringLiteral("YG0000%1").arg(data.store().count(db::tables::yginfo) + 1)},
                                                      {"员工姓名", QString::fromUtf8(name)}});
    widgets::TableComboBox combo;
    combo.bind(data.store(), db::tables::yginfo, "员工姓名", "员工编号");
    combo.show();
    ASSERT_EQ(combo.count(), 2);
    ASSERT_EQ(combo.itemText(1), "丁一"); // read into the list

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((data.dir() + "/partsdb.db").toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE tabyginfo", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    int picked = 0;
    QObject::connect(&combo, &widgets::TableComboBox::picked, [&](const db::Row&) { ++picked; });
    EXPECT_NO_THROW(emit combo.activated(1));
    EXPECT_EQ(combo.value(), "丁一");
    EXPECT_EQ(picked, 1);
}

} // namespace

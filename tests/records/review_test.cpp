// What a user meets when things go wrong behind a record screen, and the codes it hands out.

#include "screens.h"
#include "widgets/scanwatch.h"

#include <sqlite3.h>

namespace records_test {
namespace {

// Another program damages the data file behind the open store: the screen's table is gone.
void dropTableBehindTheStore(const QString& dir, std::string_view table)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/partsdb.db").toUtf8().constData(), &raw), SQLITE_OK);
    const std::string drop = "DROP TABLE " + std::string(table);
    ASSERT_EQ(sqlite3_exec(raw, drop.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

class Failing : public RecordScreenTest {};

// A table that can no longer be read is reported on the spot, whichever control meets it; the
// screen stays open and usable, and nothing escapes the handler to end the program.
TEST_P(Failing, TheListPageOfATableThatCannotBeReadSaysSoAndTheScreenStays)
{
    SKIP_ON_SERVER(data);
    c().seed(store(), {1, 2});
    Driver& d = open();
    dropTableBehindTheStore(data.dir(), c().table);
    EXPECT_NO_THROW(d.listPage());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, msgbox::Kind::Stop);
    EXPECT_EQ(boxes.shown()[0].title, "操作失败！");
    EXPECT_TRUE(d.isOpen());
    // The list page is in front, in its own state: only Exit among the edit buttons.
    EXPECT_EQ(d.pages()->currentIndex(), 1);
    EXPECT_EQ(d.states(), QStringLiteral("add- save- cancel- modify- del- exit+ | first- prev- next- last- | search+ list+"));
}

INSTANTIATE_TEST_SUITE_P(Screens, Failing, ::testing::ValuesIn(kAllScreens), caseName);

TEST(FailingScan, AScanIntoAGoodsTableThatCannotBeReadSaysSo)
{
    TempData data;
    SKIP_ON_SERVER(data);
    Boxes boxes;
    kGoods.seed(data.store(), {1, 2});
    Driver d(kGoods.open(data.store()));
    dropTableBehindTheStore(data.dir(), kGoods.table);
    auto* scan = d.screen()->findChild<widgets::ScanWatch*>();
    ASSERT_NE(scan, nullptr);
    // What the scanner's burst of keys ends in.
    EXPECT_NO_THROW(emit scan->scanned(QStringLiteral("SP00001")));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, msgbox::Kind::Stop);
    EXPECT_EQ(boxes.shown()[0].title, "操作失败！");
    EXPECT_TRUE(d.isOpen());
}

} // namespace
} // namespace records_test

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

// The second question of a Save ("已经存在，要修改吗？") waits for the user; meanwhile another screen
// or desk deletes that record. The Yes then changes no row: the values typed must still be
// stored, not reported saved and lost.
class SaveAfterRemoval : public RecordScreenTest {};

TEST_P(SaveAfterRemoval, ARecordRemovedWhileTheSecondQuestionWaitsIsWrittenNotLost)
{
    c().seed(store(), {1, 2});
    Driver& d = open();
    d.modify();
    d.type(c().textField, "kept");
    std::vector<QString> shown;
    msgbox::setHook([&](const msgbox::Shown& box) {
        shown.push_back(testing_support::line(box.kind, box.title, box.text));
        if (box.kind == msgbox::Kind::Question && box.text == c().exists)
            store().removeMaster(c().table, c().code, c().code_(1)); // another screen's Delete
        return true;
    });
    d.save();
    msgbox::clearHook();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], Q(c().title, c().exists));
    EXPECT_EQ(shown[2].section(u'|', 0, 1), QStringLiteral("W|操作成功！"));
    const auto row = c().find(store(), 1);
    ASSERT_TRUE(row) << shown[2].toStdString();
    EXPECT_EQ(row->text(c().textField), "kept");
    EXPECT_EQ(store().count(c().table), 2);
}

INSTANTIATE_TEST_SUITE_P(Screens, SaveAfterRemoval, ::testing::ValuesIn(kAllScreens), caseName);

// A remark already as long as its field: a key typed in the middle of it, or a text pasted there,
// is refused with the bell; the end of what was written before is never cut away unseen.
TEST(EmployeeRemarks, TypingIntoAFullRemarkIsRefusedAndKeepsItsEnd)
{
    TempData data;
    Boxes boxes;
    const int width = db::schema::table(db::tables::yginfo).field("备注").width;
    const QString full = QString(width - 3, u'x') + QStringLiteral("END");
    data.store().insertNamed(db::tables::yginfo, {{"员工编号", QStringLiteral("YG00001")}, {"备注", full}});
    Driver d(kEmployees.open(data.store()));
    ASSERT_EQ(d.text("备注"), full);
    d.modify();
    auto* remarks = qobject_cast<QPlainTextEdit*>(d.boxWidget("备注"));
    remarks->setFocus();
    remarks->moveCursor(QTextCursor::Start);
    QTest::keyClicks(remarks, "ab");
    EXPECT_EQ(d.text("备注"), full);
    remarks->insertPlainText(QStringLiteral("pasted"));
    EXPECT_EQ(d.text("备注"), full);
    // Room made first, typing goes in again where the cursor stands.
    remarks->moveCursor(QTextCursor::Start);
    QTest::keyClick(remarks, Qt::Key_Delete);
    QTest::keyClicks(remarks, "a");
    EXPECT_EQ(d.text("备注"), u'a' + full.mid(1));
    boxes.yes().yes();
    d.save();
    EXPECT_EQ(kEmployees.find(data.store(), 1)->text("备注"), u'a' + full.mid(1));
}

} // namespace
} // namespace records_test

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

// Two screens (or two desks) add at the same time: both are offered the same next code. The
// second Save then finds "its" code taken and asks whether to change the existing record; a Yes,
// which the user gives believing the new record is being saved, overwrites the other user's new
// record with this one. Left out of the suite: what the second Save should do instead (draw the
// next free code, or refuse and say so) is a decision about the screens' shared Save.
class AddingTogether : public RecordScreenTest {};

TEST_P(AddingTogether, DISABLED_TheSecondAddNeverOverwritesTheFirst)
{
    c().seed(store(), {1});
    Driver& d = open();
    Driver other(c().open(store()));
    d.add();
    other.add();
    ASSERT_EQ(d.text(c().code), other.text(c().code)); // both drew the same code
    d.type(c().textField, "first");
    boxes.yes();
    d.save();
    ASSERT_EQ(boxes.last(), W("操作成功！", "数据保存完毕"));
    other.type(c().textField, "second");
    boxes.yes().yes(); // whatever the screen asks, the user means to save the new record
    other.save();
    EXPECT_EQ(c().find(store(), 2)->text(c().textField), "first");
    EXPECT_EQ(store().count(c().table), 3);
}

INSTANTIATE_TEST_SUITE_P(Screens, AddingTogether, ::testing::ValuesIn(kAllScreens), caseName);

// A product's code lives on after the product is deleted: in its stock row, which no screen
// removes, and in the lines of its tickets. When it was the greatest code, the next Add hands
// it out again, and the new product then takes over the old one's stock: its first stock-in adds
// to the quantity left of the deleted product, and the stock enquiry shows that quantity under
// the new name. Left out of the suite: the code is drawn from the goods table alone, as the
// screens' rule for codes has it; whether a code still standing in the stock table may be drawn
// again is a decision about that rule.
TEST(GoodsCodes, DISABLED_ACodeStillInTheStockTableIsNotHandedOutAgain)
{
    TempData data;
    Boxes boxes;
    kGoods.seed(data.store(), {1, 2});
    data.store().insertNamed(db::tables::kc, {{"产品编号", kGoods.code_(2)}, {"产品名称", QStringLiteral("刹车片")},
                                              {"库存数量", db::Fixed2::fromUnits(10)}});
    Driver d(kGoods.open(data.store()));
    d.last();
    ASSERT_EQ(d.text(kGoods.code), kGoods.code_(2));
    boxes.yes();
    d.del();
    ASSERT_FALSE(kGoods.find(data.store(), 2));
    ASSERT_EQ(data.store().count(db::tables::kc), 1); // the stock row stays, as it must
    d.add();
    EXPECT_NE(d.text(kGoods.code), kGoods.code_(2));
}

} // namespace
} // namespace records_test

// Per-screen cursors: orders, seeks with the near rule, and steps at both ends.

#include "database/cursor.h"
#include "database/store.h"
#include "support/qtprint.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using testing_support::TempData;

namespace {

void addProducts(db::Store& s, const QStringList& codes)
{
    for (auto& c : codes)
        s.insertNamed(db::tables::spinfo, {{"产品编号", c}, {"产品名称", QStringLiteral("名称") + c}});
}

QString code(const db::Cursor& c)
{
    return c.onRow() ? c.current().text("产品编号") : QStringLiteral("<none>");
}

TEST(Cursor, EmptyTableReportsBothEnds)
{
    TempData d;
    db::Cursor c(d.store(), db::tables::spinfo);
    c.setOrder("产品编号");
    EXPECT_FALSE(c.first());
    EXPECT_TRUE(c.eof());
    EXPECT_FALSE(c.last());
    EXPECT_TRUE(c.bof());
    EXPECT_FALSE(c.next());
    EXPECT_FALSE(c.previous());
    EXPECT_FALSE(c.seek("SP00001"));
    EXPECT_TRUE(c.eof());
    // Off a row the current row is a blank row of the table.
    EXPECT_EQ(c.current().text("产品编号"), "");
    EXPECT_EQ(c.current().number("进价").cents(), 0);
}

TEST(Cursor, StepsInTagOrderAndStopsPastEitherEnd)
{
    TempData d;
    // Stored out of code order, so that the tag order shows.
    addProducts(d.store(), {"SP00003", "SP00001", "SP00002"});
    db::Cursor c(d.store(), db::tables::spinfo);
    c.setOrder("产品编号");
    ASSERT_TRUE(c.first());
    EXPECT_EQ(code(c), "SP00001");
    ASSERT_TRUE(c.next());
    EXPECT_EQ(code(c), "SP00002");
    ASSERT_TRUE(c.next());
    EXPECT_EQ(code(c), "SP00003");
    EXPECT_FALSE(c.next()); // past the last
    EXPECT_TRUE(c.eof());
    EXPECT_FALSE(c.next());
    ASSERT_TRUE(c.previous()); // back from past the end
    EXPECT_EQ(code(c), "SP00003");
    ASSERT_TRUE(c.first());
    EXPECT_FALSE(c.previous());
    EXPECT_TRUE(c.bof());
    ASSERT_TRUE(c.next());
    EXPECT_EQ(code(c), "SP00001");

    // Stored order.
    c.setOrder();
    ASSERT_TRUE(c.first());
    EXPECT_EQ(code(c), "SP00003");
    ASSERT_TRUE(c.last());
    EXPECT_EQ(code(c), "SP00002");
}

TEST(Cursor, SeekFindsExactKeyOrLandsOnTheNext)
{
    TempData d;
    addProducts(d.store(), {"SP00001", "SP00003", "SP00005"});
    db::Cursor c(d.store(), db::tables::spinfo);
    c.setOrder("产品编号");
    struct {
        const char* key;
        bool found;
        const char* landsOn;
    } cases[] = {
        {"SP00003", true, "SP00003"},
        {"SP00003  ", true, "SP00003"}, // trailing blanks disregarded
        {"SP0000", false, "SP00001"},   // a prefix is not a match: lands on the next key
        {"SP00004", false, "SP00005"},
        {"SP00009", false, "<none>"},   // past the last
        {"A", false, "SP00001"},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(c.seek(QString::fromLatin1(k.key)), k.found);
        EXPECT_EQ(code(c), QString::fromLatin1(k.landsOn));
    }
    // From a failed seek past the end, previous() finds the last row.
    EXPECT_FALSE(c.seek("SP9"));
    ASSERT_TRUE(c.previous());
    EXPECT_EQ(code(c), "SP00005");
}

TEST(Cursor, NamesFollowTheStrokeOrderAndDuplicatesKeepStoredOrder)
{
    TempData d;
    db::Store& s = d.store();
    for (auto [no, name] : {std::pair{"0002", "王明"}, {"0003", "丁一"}, {"0004", "王明"}, {"0005", "李四"}})
        s.insertNamed(db::tables::purview, {{"操作员编号", QString::fromUtf8(no)}, {"操作员姓名", QString::fromUtf8(name)}});
    db::Cursor c(s, db::tables::purview);
    c.setOrder("操作员姓名");
    QStringList seen;
    for (bool ok = c.first(); ok; ok = c.next())
        seen << c.current().text("操作员编号");
    // 丁 (2 strokes) < 王 (4) < 李 (7) < admin (Latin letters follow Chinese)
    EXPECT_EQ(seen, QStringList({"0003", "0002", "0004", "0005", "0001"}));
    QStringList back;
    for (bool ok = c.last(); ok; ok = c.previous())
        back << c.current().text("操作员编号");
    EXPECT_EQ(back, QStringList({"0001", "0005", "0004", "0002", "0003"}));
    EXPECT_TRUE(c.seek(QStringLiteral("王明")));
    EXPECT_EQ(c.current().text("操作员编号"), "0002");
}

TEST(Cursor, StepsOnFromARowAnotherScreenRemoved)
{
    TempData d;
    addProducts(d.store(), {"SP00001", "SP00002", "SP00003"});
    db::Cursor mine(d.store(), db::tables::spinfo);
    mine.setOrder("产品编号");
    ASSERT_TRUE(mine.seek("SP00002"));
    d.store().removeMaster(db::tables::spinfo, "产品编号", "SP00002");
    EXPECT_FALSE(mine.refresh());
    // The cursor keeps its place by key, so the next step still lands where it should.
    ASSERT_TRUE(mine.seek("SP00001"));
    d.store().removeMaster(db::tables::spinfo, "产品编号", "SP00001");
    ASSERT_TRUE(mine.next());
    EXPECT_EQ(code(mine), "SP00003");
}

// Stored as SP00002, SP00004, SP00001, SP00003 (rowids 1 to 4), so that the stored order and the
// code order give each row different neighbours.
void addShuffled(db::Store& s)
{
    addProducts(s, {"SP00002", "SP00004", "SP00001", "SP00003"});
}

TEST(Cursor, AStepFromARemovedRowGoesToItsNeighbourInTheCursorsOrder)
{
    struct {
        const char* order;   // "" stored order
        const char* removed; // the row the cursor is on when another screen removes it
        bool refreshFirst;   // the screen reads the row again (and finds it gone) before the step
        const char* next;
        const char* previous;
    } cases[] = {
        {"产品编号", "SP00002", true, "SP00003", "SP00001"},
        {"产品编号", "SP00002", false, "SP00003", "SP00001"},
        {"产品编号", "SP00003", true, "SP00004", "SP00002"},
        {"产品编号", "SP00001", true, "SP00002", "<none>"}, // the first row: nothing before it
        {"产品编号", "SP00004", true, "<none>", "SP00003"}, // the last row: nothing after it
        {"", "SP00004", true, "SP00001", "SP00002"},
        {"", "SP00004", false, "SP00001", "SP00002"},
        {"", "SP00003", true, "<none>", "SP00001"},
    };
    for (auto& k : cases) {
        for (bool forward : {true, false}) {
            SCOPED_TRACE(std::string(k.order) + " " + k.removed + (k.refreshFirst ? " refreshed" : "") +
                         (forward ? " next" : " previous"));
            TempData d;
            addShuffled(d.store());
            db::Cursor mine(d.store(), db::tables::spinfo);
            mine.setOrder(k.order);
            // Reached by stepping, as a screen reaches it.
            bool on = mine.first();
            while (on && code(mine) != QString::fromLatin1(k.removed))
                on = mine.next();
            ASSERT_TRUE(on);
            d.store().removeMaster(db::tables::spinfo, "产品编号", QString::fromLatin1(k.removed));
            if (k.refreshFirst) {
                EXPECT_FALSE(mine.refresh());
                EXPECT_FALSE(mine.onRow());
                EXPECT_FALSE(mine.eof());
                EXPECT_FALSE(mine.bof());
                EXPECT_EQ(mine.current().text("产品编号"), ""); // nothing to show
                EXPECT_FALSE(mine.refresh());                  // and still in its place
            }
            const bool stepped = forward ? mine.next() : mine.previous();
            const char* expected = forward ? k.next : k.previous;
            EXPECT_EQ(stepped, std::strcmp(expected, "<none>") != 0);
            EXPECT_EQ(code(mine), QString::fromLatin1(expected));
        }
    }
}

TEST(Cursor, ARemovedRowKeepsItsPlaceThroughAChangeOfOrder)
{
    TempData d;
    addShuffled(d.store());
    db::Cursor mine(d.store(), db::tables::spinfo);
    mine.setOrder(); // stored order: SP00002 SP00004 SP00001 SP00003
    ASSERT_TRUE(mine.goTo(2));
    ASSERT_EQ(code(mine), "SP00004");
    d.store().removeMaster(db::tables::spinfo, "产品编号", "SP00002"); // another row: no matter
    ASSERT_TRUE(mine.goTo(3));
    ASSERT_EQ(code(mine), "SP00001");
    d.store().removeMaster(db::tables::spinfo, "产品编号", "SP00001");
    EXPECT_FALSE(mine.refresh());
    // In code order the place of SP00001 is before SP00003 (SP00002 is gone too).
    mine.setOrder("产品编号");
    ASSERT_TRUE(mine.next());
    EXPECT_EQ(code(mine), "SP00003");

    // A row picked from a list that has gone since: the cursor stands in its place.
    const db::Row picked = mine.current();
    d.store().removeMaster(db::tables::spinfo, "产品编号", "SP00003");
    mine.setOrder(); // SP00004 alone
    ASSERT_TRUE(mine.first());
    EXPECT_FALSE(mine.goTo(picked));
    EXPECT_FALSE(mine.onRow());
    ASSERT_TRUE(mine.previous());
    EXPECT_EQ(code(mine), "SP00004"); // rowid 2, before the picked row's rowid 4
    // A rowid that is gone leaves the cursor where it was.
    EXPECT_FALSE(mine.goTo(picked.rowid()));
    EXPECT_EQ(code(mine), "SP00004");
}

TEST(Cursor, EachScreenHasItsOwnPlace)
{
    TempData d;
    addProducts(d.store(), {"SP00001", "SP00002"});
    db::Cursor a(d.store(), db::tables::spinfo), b(d.store(), db::tables::spinfo);
    a.setOrder("产品编号");
    b.setOrder("产品编号");
    a.last();
    b.first();
    EXPECT_EQ(code(a), "SP00002");
    EXPECT_EQ(code(b), "SP00001");
}

} // namespace

// The store's operations: writes, widths, removals, updates, the stock rule and result sets.

#include "database/cursor.h"
#include "database/password.h"
#include "database/resultset.h"
#include "database/rowstream.h"
#include "database/store.h"
#include "support/pgserver.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using db::Condition;
using db::Fixed2;
using db::Value;
using testing_support::TempData;

namespace {

// Turns a figure written as text into the store's two-decimal number. The parse result is
// dereferenced without a test, so the literal handed in must be a valid number. Whole figures need
// no decimals: "14" serves as well as "14.00".
Fixed2 n(const char* s) { return *Fixed2::parse(QString::fromLatin1(s)); }

// Builds a full stock-in line. The ticket number is the same on each call, so lines made here
// belong to one ticket unless the caller sets another afterwards, as fillLarge does. The amount is
// a parameter of its own and is not worked out from quantity and price, which lets a case pass
// 14.00 for 3 at 5.00.
db::Row stockInLine(const QString& code, const char* qty, const char* price, const char* amount, const QString& name = "刹车片")
{
    db::Row r(db::schema::table(db::tables::rkdj));
    r.set("入库票号", QStringLiteral("2003-07-17rkd0001"));
    r.set("产品编号", code);
    r.set("零件号", QStringLiteral("LJ-") + code);
    r.set("产品名称", name);
    r.set("车型", QStringLiteral("桑塔纳"));
    r.set("产地", QStringLiteral("上海"));
    r.set("货位", QStringLiteral("A-01"));
    r.set("单位", QStringLiteral("套"));
    r.set("数量", n(qty));
    r.set("进价", n(price));
    r.set("金额", n(amount));
    return r;
}

// Builds a line for the movements other than a stock-in. The caller names the table, and the price
// goes into 单价, where a stock-in line has 进价. The amount is quantity times price; a caller that
// wants another one sets 金额 again on the returned row.
db::Row outLine(std::string_view table, const QString& code, const char* qty, const char* price)
{
    db::Row r(db::schema::table(table));
    r.set("产品编号", code);
    r.set("产品名称", QStringLiteral("刹车片"));
    r.set("数量", n(qty));
    r.set("单价", n(price));
    r.set("金额", n(qty).times(n(price)));
    return r;
}

// Returns the product's stock row, or a default-made null Row when there is none, so a caller has
// to ask isNull() before it reads figures where the row may be missing.
db::Row stockOf(db::Store& s, const QString& code)
{
    auto r = s.findFirst(db::tables::kc, Condition::exact("产品编号", code));
    return r ? *r : db::Row();
}

TEST(Store, NamedInsertLeavesOtherFieldsBlankZeroFalse)
{
    TempData d;
    db::Store& s = d.store();
    s.insertNamed(db::tables::purview, {{"操作员编号", QStringLiteral("0002")}, {"操作员姓名", QStringLiteral("王明")}});
    auto r = s.findFirst(db::tables::purview, Condition::exact("操作员编号", "0002"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text("权限级别"), "");
    // The names come from the schema's own list, so a right added there is checked here without a
    // change to this test.
    for (auto f : db::schema::rightFields())
        EXPECT_FALSE(r->logical(f)) << std::string(f);
    s.insertNamed(db::tables::yginfo, {{"员工编号", QStringLiteral("YG00001")}});
    auto e = s.findFirst(db::tables::yginfo, Condition());
    ASSERT_TRUE(e);
    // A blank date reads back as an invalid QDate, and a number that was not given reads back as
    // zero.
    EXPECT_FALSE(e->date("聘用日期").isValid());
    EXPECT_EQ(e->number("薪金"), Fixed2());
}

TEST(Store, TextIsCutToWidthAndAHashThatDoesNotFitIsRefused)
{
    TempData d;
    db::Store& s = d.store();
    // Fourteen characters for a field that keeps ten: "SP000010000099" is stored as "SP00001000".
    const QString longCode = QStringLiteral("SP000010000099");
    s.insertNamed(db::tables::spinfo, {{"产品编号", longCode}, {"产品名称", QString(100, u'件')}, {"零件号", QStringLiteral("  X1  ")}});
    auto r = s.findFirst(db::tables::spinfo, Condition());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text("产品编号"), longCode.left(10));
    // The width counts characters, not bytes: 40 of the 100 are kept, although each takes three
    // bytes in UTF-8.
    EXPECT_EQ(r->text("产品名称"), QString(40, u'件'));
    EXPECT_EQ(r->text("零件号"), "  X1"); // trailing blanks are not kept; leading ones are the caller's
    // A NUL in a text (a CSV file's cell may hold one) is stored as the replacement character, on
    // either engine.
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00002")}, {"产品名称", QStringLiteral("A") + QChar(u'\0') + "B"}});
    auto nul = s.findFirst(db::tables::spinfo, Condition::exact("产品编号", "SP00002"));
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->text("产品名称"), QStringLiteral("A\uFFFDB"));
    // A stored hash is never cut: one that is too long is refused and nothing is written.
    const qint64 before = s.count(db::tables::purview);
    // One character over the width is the smallest excess, so this pins the limit exactly. The row
    // count taken before and after shows that the operator's row was not written without its hash
    // either.
    EXPECT_THROW(s.insertNamed(db::tables::purview, {{"操作员编号", QStringLiteral("9")},
                                                      {"密码", QString(db::schema::passwordWidth + 1, u'x')}}),
                 db::Error);
    EXPECT_EQ(s.count(db::tables::purview), before);
    // A real hash fits and verifies.
    // (A password no hash text can hold by chance: the hash is ASCII.)
    const QString h = db::password::hash(QStringLiteral("口令pw"));
    EXPECT_LE(h.size(), db::schema::passwordWidth);
    // The number "9" is the one the refused insert used. Its row was not written, so the search
    // below can only find this one.
    s.insertNamed(db::tables::purview, {{"操作员编号", QStringLiteral("9")}, {"密码", h}});
    auto op = s.findFirst(db::tables::purview, Condition::exact("操作员编号", "9"));
    ASSERT_TRUE(op);
    // The hash is verified as read back from the table, not as computed, so a cut or changed
    // character in storage would make this fail. The second check differs only in letter case.
    EXPECT_TRUE(db::password::verify(op->text("密码"), QStringLiteral("口令pw")));
    EXPECT_FALSE(db::password::verify(op->text("密码"), QStringLiteral("口令PW")));
    // The prefix is the algorithm's name in the encoded hash text, which shows that a hash and not
    // the password went into the field.
    EXPECT_TRUE(op->text("密码").startsWith("$argon2id$"));
    EXPECT_FALSE(op->text("密码").contains(QStringLiteral("口令")));
}

TEST(Store, ANumberPastItsFieldIsRefusedAndNothingIsWritten)
{
    TempData d;
    db::Store& s = d.store();
    const Fixed2 largest = n("999999999999999.99");
    // The step is taken in cents because that is the smallest possible excess: 99999999999999999
    // cents plus one is 1000000000000000.00, which needs a sixteenth digit before the point.
    const Fixed2 past = Fixed2::fromCents(largest.cents() + 1);
    // Both ends of the range are accepted, the negative one too. This row stays in the table as
    // the witness that the refused writes below change nothing.
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00001")}, {"进价", largest}, {"批发价", -largest}});
    EXPECT_EQ(s.findFirst(db::tables::spinfo, Condition())->number("进价"), largest);
    // Once above the range and once below it. Each round expects the same single row, because the
    // round before must have written nothing.
    for (Fixed2 v : {past, -past}) {
        SCOPED_TRACE(v.cents());
        try {
            s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00002")}, {"零售价", v}});
            // Reached only when the insert did not throw. Without it a missing refusal would pass
            // silently, since the checks on the error sit in the handler.
            ADD_FAILURE() << "a number past its field was written";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), db::Error::Kind::Overflow);
            // The message has to name the field, so that the user can tell which of several
            // numbers was too large.
            EXPECT_TRUE(e.message().contains(QStringLiteral("零售价"))) << e.message().toStdString();
        }
        // The name is assigned before the number that does not fit. If the update kept the
        // assignments made up to the failure, the name would read 改 afterwards; the check below
        // expects it still blank.
        EXPECT_THROW(s.update(db::tables::spinfo, Condition::exact("产品编号", "SP00001"),
                              {{"产品名称", [](const db::Row&) { return Value(QStringLiteral("改")); }},
                               {"进价", [v](const db::Row&) { return Value(v); }}}),
                     db::Error);
        EXPECT_EQ(s.count(db::tables::spinfo), 1);
        auto r = s.findFirst(db::tables::spinfo, Condition());
        EXPECT_EQ(r->number("进价"), largest);
        EXPECT_EQ(r->text("产品名称"), "");
    }
}

// A stock sum that passes its field is refused by the same overflow error as a single number, and
// the stock row stays as it was. The price and amount are zero, so the quantity is the only figure
// that can overflow.
TEST(Store, StockInsOfTheLargestQuantityNeverWrapTheStock)
{
    TempData d;
    db::Store& s = d.store();
    const char* largest = "999999999999999.99";
    ASSERT_TRUE(s.applyToStock(db::Movement::StockIn, stockInLine("SP00001", largest, "0", "0")));
    const db::Row before = stockOf(s, "SP00001");
    int refused = 0;
    // The first stock-in and these 92 make 93 lines of nearly 1e17 cents each, about 9.3e18
    // together. That is past the largest signed 64-bit number, about 9.22e18, so a running sum
    // without a check would have turned negative by the last round.
    for (int i = 0; i < 92; ++i) {
        try {
            s.applyToStock(db::Movement::StockIn, stockInLine("SP00001", largest, "0", "0"));
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), db::Error::Kind::Overflow);
            ++refused;
        }
        // Compares the whole row and not just the quantity, so a refusal that had already touched
        // another field would show. The stock-in before the loop was the first, hence i + 2 in the
        // message.
        ASSERT_EQ(stockOf(s, "SP00001").values(), before.values()) << "after stock-in " << i + 2;
    }
    EXPECT_EQ(refused, 92);
}

// The largest text is what a next number can be counted on from, so it has to follow removals:
// once the row with the largest code is gone, the one below it is the answer. An empty table gives
// an empty text.
TEST(Store, LargestTextIgnoresNothingButRemovedRows)
{
    TempData d;
    db::Store& s = d.store();
    EXPECT_EQ(s.largestText(db::tables::rkdj, "入库票号"), "");
    for (const char* t : {"2003-07-16rkd0042", "2003-07-17rkd0001", "2002-12-31rkd0099"})
        s.insertNamed(db::tables::rkdj, {{"入库票号", QString::fromLatin1(t)}});
    // The date leads the text, so it decides before the running number does: rkd0001 of 2003-07-17
    // beats both rkd0042 of the day before and rkd0099 of the year before.
    EXPECT_EQ(s.largestText(db::tables::rkdj, "入库票号"), "2003-07-17rkd0001");
    for (const char* c : {"SP00041", "SP00009", "SP00042"})
        s.insertNamed(db::tables::spinfo, {{"产品编号", QString::fromLatin1(c)}});
    EXPECT_EQ(s.largestText(db::tables::spinfo, "产品编号"), "SP00042");
    s.removeMaster(db::tables::spinfo, "产品编号", "SP00042");
    EXPECT_EQ(s.largestText(db::tables::spinfo, "产品编号"), "SP00041");
    // A field without a kept order is still compared in the stroke order.
    for (const char* name : {"王", "丁", "李"})
        s.insertNamed(db::tables::kh, {{"客户全称", QString::fromUtf8(name)}});
    // 丁 has two strokes, 王 four and 李 seven, so 李 is the largest. By character code it would be 王,
    // which is how this check tells the two orders apart.
    EXPECT_EQ(s.largestText(db::tables::kh, "客户全称"), "李");
}

TEST(Store, RemovingAMasterRowAlsoRemovesBlankKeys)
{
    TempData d;
    db::Store& s = d.store();
    for (const char* c : {"KH00001", "", "KH00002", "  ", "KH00003"})
        s.insertNamed(db::tables::kh, {{"客户编号", QString::fromLatin1(c)}, {"客户全称", QStringLiteral("客户")}});
    // Three rows go: the named one and the two whose key is empty or only blanks. The key is
    // passed with blanks around it and still matches, so it is trimmed before the comparison.
    EXPECT_EQ(s.removeMaster(db::tables::kh, "客户编号", " KH00002 "), 3);
    QStringList left;
    for (auto& r : s.rows(db::tables::kh))
        left << r.text("客户编号");
    EXPECT_EQ(left, QStringList({"KH00001", "KH00003"}));
    // Only the whole key matches.
    EXPECT_EQ(s.removeMaster(db::tables::kh, "客户编号", "KH0000"), 0);
    // The blank keys went with the first call, so this second one finds nothing to remove;
    // "KH0000" is merely the beginning of both remaining keys.
    EXPECT_EQ(s.count(db::tables::kh), 2);
}

TEST(Store, ARemovedRowLeavesNoTraceInTheFiles)
{
    TempData d;
    // The test reads the database files in the data directory, and those exist only when the store
    // works on local files.
    SKIP_ON_SERVER(d);
    db::Store& s = d.store();
    const QString secret = QStringLiteral("ZQXJ-UNIQUE-MARKER-7781");
    s.insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}, {"客户全称", secret}});
    s.insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00002")}, {"客户全称", QStringLiteral("留下")}});
    // Copies the log into the main file first, so that the name is in the database file itself and
    // the removal has to clear it there, not just in the log.
    s.checkpoint();
    s.removeMaster(db::tables::kh, "客户编号", "KH00001");
    const QByteArray marker = secret.toUtf8();
    // Goes over whatever files the directory holds, so the log and other side files are searched
    // as well as the database.
    for (const QString& f : QDir(d.dir()).entryList(QDir::Files)) {
        QFile file(QDir(d.dir()).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(marker)) << f.toStdString();
    }
    EXPECT_EQ(s.count(db::tables::kh), 1);
}

TEST(Store, EmptyRemovesEveryRow)
{
    TempData d;
    db::Store& s = d.store();
    s.insert(stockInLine("SP00001", "1", "1", "1"));
    // Appending does not look for duplicates: the same source row copied twice gives two rows, and
    // empty() then reports both as removed.
    s.appendAll(db::tables::rkdj, db::tables::lrkdj);
    s.appendAll(db::tables::rkdj, db::tables::lrkdj);
    EXPECT_EQ(s.count(db::tables::lrkdj), 2);
    EXPECT_EQ(s.empty(db::tables::lrkdj), 2);
    EXPECT_EQ(s.count(db::tables::lrkdj), 0);
}

TEST(Store, AppendCopiesFieldsByNameInStoredOrder)
{
    TempData d;
    db::Store& s = d.store();
    // The values are taken over by position from a row of the register, so this relies on both
    // tables having the same fields in the same order.
    db::Row a(db::schema::table(db::tables::lrkdj), stockInLine("SP00002", "2", "3.50", "7.00").values());
    db::Row b(db::schema::table(db::tables::lrkdj), stockInLine("SP00001", "1", "1.00", "1.00").values());
    // Set on the first line only, to show that a date is carried over as well as texts and
    // numbers.
    a.set("入库日期", QDate(2003, 7, 17));
    // SP00002 is stored before SP00001, so the result below can show that rows arrive in stored
    // order and not sorted by code.
    s.insert(a);
    s.insert(b);
    EXPECT_EQ(s.appendAll(db::tables::lrkdj, db::tables::rkdj), 2);
    auto rows = s.rows(db::tables::rkdj);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text("产品编号"), "SP00002");
    EXPECT_EQ(rows[0].number("进价"), n("3.50"));
    EXPECT_EQ(rows[0].date("入库日期"), QDate(2003, 7, 17));
    // The register's kept order on 入库票号 covers the appended rows too.
    EXPECT_EQ(s.largestText(db::tables::rkdj, "入库票号"), "2003-07-17rkd0001");
}

TEST(Store, UpdateAppliesAssignmentsLeftToRight)
{
    TempData d;
    db::Store& s = d.store();
    s.insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP00001")}, {"库存数量", n("10")}, {"进价", n("5.00")}, {"库存金额", n("50.00")}});
    // The assignments share one working row, and each sees what those before it set. Here 10 + 4
    // makes 14, the price becomes 6.00, and the value is 14 × 6.00 = 84.00. Were they all worked
    // out from the old row, the value would stay 10 × 5.00 = 50.00, so their order in the list
    // matters.
    int changed = s.update(db::tables::kc, Condition::exact("产品编号", "SP00001"),
                           {{"库存数量", [](const db::Row& r) { return Value(r.number("库存数量") + n("4")); }},
                            {"进价", [](const db::Row&) { return Value(n("6.00")); }},
                            {"库存金额", [](const db::Row& r) { return Value(r.number("库存数量").times(r.number("进价"))); }}});
    EXPECT_EQ(changed, 1);
    db::Row r = stockOf(s, "SP00001");
    EXPECT_EQ(r.number("库存数量"), n("14"));
    EXPECT_EQ(r.number("库存金额"), n("84.00")); // from the new quantity and the new price
}

TEST(Store, UpdateOfAKeyedFieldKeepsItsOrderAndLeavesTheOtherFields)
{
    TempData d;
    db::Store& s = d.store();
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00001")}, {"产品名称", QStringLiteral("甲")},
                                       {"零件号", QStringLiteral("X1")}, {"进价", n("5.00")}});
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00002")}, {"产品名称", QStringLiteral("乙")}});
    // The same field twice: the second assignment sees the first.
    int changed = s.update(db::tables::spinfo, Condition::exact("产品编号", "SP00001"),
                           {{"产品编号", [](const db::Row&) { return Value(QStringLiteral("SP00003")); }},
                            {"产品名称", [](const db::Row& r) { return Value(r.text("产品名称") + "改"); }},
                            {"产品名称", [](const db::Row& r) { return Value(r.text("产品名称") + "再"); }}});
    EXPECT_EQ(changed, 1);
    // The condition was matched on the old code before the first assignment replaced it.
    // Afterwards the row must be found under the new code and no longer under the old one.
    EXPECT_FALSE(s.findFirst(db::tables::spinfo, Condition::exact("产品编号", "SP00001")));
    auto r = s.findFirst(db::tables::spinfo, Condition::exact("产品编号", "SP00003"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text("产品名称"), "甲改再");
    EXPECT_EQ(r->text("零件号"), "X1");
    EXPECT_EQ(r->number("进价"), n("5.00"));
    // The kept order follows the new code.
    db::Cursor c(s, db::tables::spinfo);
    c.setOrder("产品编号");
    // The changed row was stored first, but its new code sorts after SP00002. Stepping back from
    // it must therefore land on SP00002; an order still built on the old code would have nothing
    // before it.
    ASSERT_TRUE(c.seek("SP00003"));
    ASSERT_TRUE(c.previous());
    EXPECT_EQ(c.current().text("产品编号"), "SP00002");
    EXPECT_EQ(s.largestText(db::tables::spinfo, "产品编号"), "SP00003");
}

TEST(Store, AnUpdateOfManyRowsGivesEachItsOwnValuesAndKeys)
{
    // Each row's new code, name and price are its own (made from what it held), and the codes'
    // order follows the new codes.
    TempData d;
    db::Store& s = d.store();
    for (int i = 1; i <= 21; ++i)
        s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0'))}, {"产品名称", QStringLiteral("旧")}});
    // Traced for one row: SP00007 becomes Z00007, the name is made from that new code and becomes
    // Z00007名, and the price is the code's number times a hundred, 700.00. A value shared between
    // rows, or taken before the code changed, would show in the name or the price.
    const int changed = s.update(db::tables::spinfo, Condition(),
                                 {{"产品编号", [](const db::Row& r) { return Value(QStringLiteral("Z") + r.text("产品编号").mid(2)); }},
                                  {"产品名称", [](const db::Row& r) { return Value(r.text("产品编号") + QStringLiteral("名")); }},
                                  {"进价", [](const db::Row& r) { return Value(Fixed2::fromUnits(r.text("产品编号").mid(1).toInt() * 100)); }}});
    EXPECT_EQ(changed, 21);
    db::Cursor c(s, db::tables::spinfo);
    c.setOrder("产品编号");
    ASSERT_TRUE(c.first());
    // Walks the new codes in order with the cursor and also looks each one up by key, so both ways
    // of reaching a row are checked against the update.
    for (int i = 1; i <= 21; ++i) {
        SCOPED_TRACE(i);
        const QString code = QStringLiteral("Z%1").arg(i, 5, 10, QChar(u'0'));
        EXPECT_EQ(c.current().text("产品编号"), code);
        EXPECT_EQ(c.current().text("产品名称"), code + QStringLiteral("名"));
        EXPECT_EQ(c.current().number("进价"), Fixed2::fromUnits(i * 100));
        ASSERT_TRUE(s.findFirst(db::tables::spinfo, Condition::exact("产品编号", code)));
        // Stepping succeeds up to the twentieth row and fails on the twenty-first, which proves
        // that the order holds no leftover entries for the old codes.
        EXPECT_EQ(c.next(), i < 21);
    }
}

// The codes of the customers in stored order, and each one's short name after a colon.
QStringList customers(db::Store& s)
{
    QStringList out;
    // Rows come in stored order, so the lists the tests expect also check that a row brought back
    // by an undo stands in its old place.
    for (const db::Row& r : s.rows(db::tables::kh))
        out << r.text("客户编号") + u':' + r.text("简称");
    return out;
}

// Every customer starts with the short name 原, so a rename that was undone can be told from one
// that was kept.
void addCustomer(db::Store& s, const char* code)
{
    s.insertNamed(db::tables::kh, {{"客户编号", QString::fromLatin1(code)}, {"简称", QStringLiteral("原")}});
}

void renameCustomer(db::Store& s, const char* code, const char* name)
{
    // The lambda keeps its own copy of this text and does not refer to the caller's pointer.
    const QString to = QString::fromUtf8(name);
    s.update(db::tables::kh, Condition::exact("客户编号", QString::fromLatin1(code)),
             {{"简称", [to](const db::Row&) { return Value(to); }}});
}

TEST(Transaction, AnInnerOneLeftWithoutCommitUndoesExactlyItsOwnWrites)
{
    TempData d;
    db::Store& s = d.store();
    addCustomer(s, "KH00001");
    {
        db::Transaction outer(s);
        addCustomer(s, "KH00002");
        {
            // Holds one write of each kind: an insert, a change to a row older than both
            // transactions, and the removal of a row that the outer one wrote and has not
            // committed. All three must be undone, which brings KH00002 back.
            db::Transaction inner(s);
            addCustomer(s, "KH00003");
            renameCustomer(s, "KH00001", "内");
            s.removeMaster(db::tables::kh, "客户编号", "KH00002");
            // left without commit
        }
        // Leaving the inner one must not end the outer one: its own insert is still there and it
        // can go on writing.
        EXPECT_TRUE(s.inTransaction());
        EXPECT_EQ(customers(s), QStringList({"KH00001:原", "KH00002:原"}));
        {
            db::Transaction inner(s);
            renameCustomer(s, "KH00002", "改");
            inner.commit();
        }
        addCustomer(s, "KH00004");
        outer.commit();
    }
    // Only the commit of the outermost transaction ends it; the committed inner one above was
    // merely joined to the outer.
    EXPECT_FALSE(s.inTransaction());
    // What a second copy of the program reads from the files.
    auto other = d.openAnother();
    // KH00003 is missing and KH00001 has its old name, so nothing of the undone inner transaction
    // reached the second store, while the committed inner one's rename did.
    EXPECT_EQ(customers(*other), QStringList({"KH00001:原", "KH00002:改", "KH00004:原"}));
}

TEST(Transaction, LevelsNestAndEachLeavingUndoesWhatItHolds)
{
    TempData d;
    db::Store& s = d.store();
    {
        db::Transaction outer(s);
        addCustomer(s, "KH00001");
        {
            db::Transaction middle(s);
            addCustomer(s, "KH00002");
            {
                db::Transaction inner(s);
                addCustomer(s, "KH00003");
                inner.commit(); // kept by the middle one ...
            }
            {
                db::Transaction inner(s);
                addCustomer(s, "KH00004");
                try {
                    // Left by an exception, as a failing write leaves it.
                    db::Transaction failing(s);
                    addCustomer(s, "KH00005");
                    // Thrown while the innermost transaction is alive, so unwinding destroys it
                    // without a commit and KH00005 is undone. The handler sits inside the
                    // enclosing transaction, which therefore survives.
                    throw std::runtime_error("stop");
                } catch (const std::runtime_error&) {
                }
                // A transaction can still commit its own writes after one nested in it was undone:
                // KH00004 stays and KH00005 does not.
                inner.commit();
            }
            EXPECT_EQ(customers(s), QStringList({"KH00001:原", "KH00002:原", "KH00003:原", "KH00004:原"}));
        } // ... and undone with it
        // The middle one was left without commit, so KH00002 to KH00004 are gone, although the
        // inner ones that wrote the last two had committed. A commit inside another transaction
        // only hands the writes to the one around it.
        EXPECT_EQ(customers(s), QStringList({"KH00001:原"}));
        outer.commit();
    }
    EXPECT_EQ(customers(s), QStringList({"KH00001:原"}));

    // An outer one left without commit undoes the inner ones it held, committed or not.
    {
        db::Transaction outer(s);
        {
            db::Transaction inner(s);
            addCustomer(s, "KH00006");
            inner.commit();
        }
    }
    EXPECT_EQ(customers(s), QStringList({"KH00001:原"}));
    // The store's own writes that open a transaction of their own join as inner ones: a stock-out
    // of a product never stocked writes nothing and leaves the outer one whole.
    {
        db::Transaction outer(s);
        addCustomer(s, "KH00007");
        EXPECT_FALSE(s.applyToStock(db::Movement::StockOut, outLine(db::tables::ckdj, QStringLiteral("SP00001"), "1.00", "2.00")));
        renameCustomer(s, "KH00007", "新");
        outer.commit();
    }
    EXPECT_EQ(customers(s), QStringList({"KH00001:原", "KH00007:新"}));
}

// One case of the stock rule: the stock before, the lines applied in order, and the stock expected
// after. Figures are texts for n(), which lets a null pointer stand for "no stock row".
struct StockCase {
    const char* name;
    db::Movement movement;
    // Starting stock row (none when qty is null).
    const char* startQty;
    const char* startPrice;
    std::vector<std::tuple<const char*, const char*, const char*>> lines; // qty, price, amount
    // What applyToStock must return: false when a line could not be applied for want of a stock
    // row.
    bool applied;
    // Null when no stock row may exist afterwards; price and value are then not read and may be
    // null too.
    const char* qty;
    const char* price;
    const char* value;
};

class StockRule : public ::testing::TestWithParam<StockCase> {};

TEST_P(StockRule, GivesTheFigures)
{
    const StockCase& c = GetParam();
    // Line by line, and as one ticket's lines together (a save's way): the same figures.
    for (bool together : {false, true}) {
        SCOPED_TRACE(together);
        // Each way gets a store of its own, so the second does not start from the stock the first
        // left.
        TempData d;
        db::Store& s = d.store();
        // The starting row has another product name than the lines, so the name check at the end
        // shows that a movement also brings the row's name up to date.
        if (c.startQty)
            s.insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP00001")}, {"产品名称", QStringLiteral("旧名称")},
                                           {"库存数量", n(c.startQty)}, {"进价", n(c.startPrice)},
                                           {"库存金额", n(c.startQty).times(n(c.startPrice))}});
        std::vector<db::Row> lines;
        for (auto& [q, p, a] : c.lines) {
            // The table follows from the movement; a purchase return is the case left over after
            // the other three, and goes to rkth.
            db::Row line = c.movement == db::Movement::StockIn
                               ? stockInLine("SP00001", q, p, a)
                               : outLine(c.movement == db::Movement::StockOut ? db::tables::ckdj
                                         : c.movement == db::Movement::SalesReturn ? db::tables::ckth
                                                                                   : db::tables::rkth,
                                         "SP00001", q, p);
            // outLine worked the amount out from quantity and price; the case's own figure
            // replaces it. A stock-in line already got it as an argument.
            if (c.movement != db::Movement::StockIn)
                line.set("金额", n(a));
            lines.push_back(line);
        }
        // One by one, the call stands left of &&, so a refused line does not keep the later ones
        // from being tried, and the result is true only when every line was applied.
        bool applied = true;
        if (together)
            applied = s.applyToStock(c.movement, lines);
        else
            for (const db::Row& line : lines)
                applied = s.applyToStock(c.movement, line) && applied;
        EXPECT_EQ(applied, c.applied);
        db::Row r = stockOf(s, "SP00001");
        if (!c.qty) {
            EXPECT_TRUE(r.isNull());
            continue;
        }
        ASSERT_FALSE(r.isNull());
        EXPECT_EQ(r.number("库存数量"), n(c.qty));
        EXPECT_EQ(r.number("进价"), n(c.price));
        EXPECT_EQ(r.number("库存金额"), n(c.value));
        EXPECT_EQ(r.text("产品名称"), "刹车片");
        // Several lines of one product must raise the same row and not add a second one.
        EXPECT_EQ(s.count(db::tables::kc), 1);
    }
}

// A ticket's lines of several products, some never stocked, some twice, applied together: each
// product as its own lines applied one by one leave it; a line refused leaves every product as it was.
TEST(StockRule, ATicketsLinesTogetherLeaveEachProductAsTheyDoOneByOne)
{
    // Worked through with the rule: SP00001 has 3 + 2 = 5 at the last price of 6.00, SP00002 goes
    // from 10 to 11 and back to 10 at 7.50, and SP00003 is new with 4 at 2.50. The lines of a
    // product do not stand together, so grouping them must keep their order.
    const std::vector<std::tuple<const char*, const char*, const char*, const char*>> ticket = {
        {"SP00001", "3", "5.00", "15.00"}, {"SP00002", "1", "7.00", "7.00"}, {"SP00001", "2", "6.00", "12.00"},
        {"SP00003", "4", "2.50", "10.00"}, {"SP00002", "-1", "7.50", "-7.50"}};
    // Indexed by the flag of the loop: 0 holds the figures of the lines applied one by one, 1
    // those applied together.
    std::vector<std::vector<Value>> figures[2];
    for (bool together : {false, true}) {
        TempData d;
        db::Store& s = d.store();
        s.insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP00002")}, {"库存数量", n("10")}, {"进价", n("6.00")},
                                       {"库存金额", n("60.00")}});
        std::vector<db::Row> lines;
        for (auto& [code, q, p, a] : ticket)
            lines.push_back(stockInLine(QString::fromLatin1(code), q, p, a));
        if (together) {
            ASSERT_TRUE(s.applyToStock(db::Movement::StockIn, lines));
        } else {
            for (const db::Row& line : lines)
                ASSERT_TRUE(s.applyToStock(db::Movement::StockIn, line));
        }
        // Read by product code, because the two ways need not create the new stock rows in the
        // same stored order.
        for (const db::Row& r : s.rows(db::tables::kc, Condition(), db::Order::by("产品编号")))
            figures[together].push_back(r.values());
        // A stock-out whose last line has no stock row: refused whole.
        std::vector<db::Row> out = {outLine(db::tables::ckdj, QStringLiteral("SP00001"), "1", "5.00"),
                                    outLine(db::tables::ckdj, QStringLiteral("SP00009"), "1", "5.00")};
        // The first line alone could be applied, since SP00001 has 5 in stock. The quantity
        // checked next is still 5 and not 4, so the refusal of the second line undid the first.
        EXPECT_FALSE(s.applyToStock(db::Movement::StockOut, out));
        EXPECT_EQ(stockOf(s, "SP00001").number("库存数量"), n("5"));
    }
    // Without this, two empty lists would count as equal below.
    ASSERT_EQ(figures[0].size(), 3u);
    EXPECT_EQ(figures[0], figures[1]);
}

// The new value is the new quantity times the line's price: 10 less 6 less 6 is -2, at 5.00 it is
// -10.00. The exception is a row just created, which takes the line's amount, 14.00 for 3 at 5.00.
// Test names use the index, because GoogleTest accepts only letters, digits and underscores there
// and the cases' names are sentences.
INSTANTIATE_TEST_SUITE_P(
    Figures, StockRule,
    ::testing::Values(
        StockCase{"two lines create then raise a new stock row", db::Movement::StockIn, nullptr, nullptr,
                  {{"3", "5.00", "15.00"}, {"2", "5.00", "10.00"}}, true, "5", "5.00", "25.00"},
        StockCase{"a stock-in at a new price revalues the whole stock", db::Movement::StockIn, "10", "5.00",
                  {{"4", "6.00", "24.00"}}, true, "14", "6.00", "84.00"},
        StockCase{"a new row takes the line's amount as it stands", db::Movement::StockIn, nullptr, nullptr,
                  {{"3", "5.00", "14.00"}}, true, "3", "5.00", "14.00"},
        StockCase{"a stock-out lowers quantity and takes the unit price", db::Movement::StockOut, "10", "5.00",
                  {{"3", "8.00", "24.00"}}, true, "7", "8.00", "56.00"},
        StockCase{"a confirmed overdraw leaves negative stock and value", db::Movement::StockOut, "10", "5.00",
                  {{"6", "5.00", "30.00"}, {"6", "5.00", "30.00"}}, true, "-2", "5.00", "-10.00"},
        StockCase{"a sales return brings negative stock back to zero", db::Movement::SalesReturn, "-2", "8.00",
                  {{"2", "4.00", "8.00"}}, true, "0", "4.00", "0.00"},
        StockCase{"a sales return of a product never stocked creates its row", db::Movement::SalesReturn, nullptr,
                  nullptr, {{"2", "4.00", "8.00"}}, true, "2", "4.00", "8.00"},
        StockCase{"a purchase return below zero", db::Movement::PurchaseReturn, "3", "5.00", {{"5", "5.00", "25.00"}},
                  true, "-2", "5.00", "-10.00"},
        StockCase{"taking stock from a product never stocked changes nothing", db::Movement::StockOut, nullptr,
                  nullptr, {{"1", "5.00", "5.00"}}, false, nullptr, nullptr, nullptr},
        StockCase{"a negative stock-in quantity moves the stock the other way", db::Movement::StockIn, "10", "5.00",
                  {{"-4", "5.00", "-20.00"}}, true, "6", "5.00", "30.00"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ResultSet, IsASnapshotOfItsOwnScreen)
{
    TempData d;
    db::Store& s = d.store();
    for (const char* c : {"SP00003", "SP00001", "SP00002"})
        s.insertNamed(db::tables::spinfo, {{"产品编号", QString::fromLatin1(c)}, {"产品名称", QStringLiteral("原名")}});
    db::ResultSet mine = s.select(db::tables::spinfo, Condition(), db::Order::by("产品编号"));
    ASSERT_EQ(mine.count(), 3);
    // A new set that has rows stands on its first one at once, without a call to first().
    EXPECT_EQ(mine.position(), 0);
    EXPECT_EQ(mine.current().text("产品编号"), "SP00001");

    // Later writes do not reach it...
    s.update(db::tables::spinfo, Condition::exact("产品编号", "SP00001"),
             {{"产品名称", [](const db::Row&) { return Value(QStringLiteral("新名")); }}});
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00004")}});
    s.removeMaster(db::tables::spinfo, "产品编号", "SP00002");
    EXPECT_EQ(mine.count(), 3);
    EXPECT_EQ(mine.rowAt(0).text("产品名称"), "原名");
    EXPECT_EQ(mine.rowAt(1).text("产品编号"), "SP00002");
    // ...nor does another screen's query.
    db::ResultSet other = s.select(db::tables::spinfo, Condition::exact("产品编号", "SP00004"), db::Order::stored());
    EXPECT_EQ(other.count(), 1);
    EXPECT_EQ(mine.count(), 3);
    // A new query sees the change.
    db::ResultSet again = s.select(db::tables::spinfo, Condition(), db::Order::by("产品编号"));
    // Three again, but other ones: SP00002 was removed and SP00004 added in between.
    EXPECT_EQ(again.count(), 3);
    EXPECT_EQ(again.rowAt(0).text("产品名称"), "新名");
}

TEST(ResultSet, StepsLikeATableAndReportsBothEnds)
{
    TempData d;
    db::Store& s = d.store();
    db::ResultSet none = s.select(db::tables::spinfo, Condition(), db::Order::stored());
    // On an empty set every move fails and the current row is a null Row, so a caller may step
    // without asking for the count first.
    EXPECT_EQ(none.count(), 0);
    EXPECT_TRUE(none.eof());
    EXPECT_FALSE(none.first());
    EXPECT_FALSE(none.last());
    EXPECT_FALSE(none.next());
    EXPECT_FALSE(none.previous());
    EXPECT_TRUE(none.current().isNull());

    for (const char* c : {"SP00001", "SP00002"})
        s.insertNamed(db::tables::spinfo, {{"产品编号", QString::fromLatin1(c)}});
    db::ResultSet two = s.select(db::tables::spinfo, Condition(), db::Order::stored());
    ASSERT_TRUE(two.onRow());
    EXPECT_TRUE(two.next());
    EXPECT_EQ(two.current().text("产品编号"), "SP00002");
    // A failed step forward does move: the set is then past its last row. One step back lands on
    // the last row again, not on the one before it.
    EXPECT_FALSE(two.next());
    EXPECT_TRUE(two.eof());
    EXPECT_TRUE(two.previous());
    EXPECT_EQ(two.current().text("产品编号"), "SP00002");
    two.first();
    // The same at the other end: stepping back from the first row fails and leaves the set before
    // its rows.
    EXPECT_FALSE(two.previous());
    EXPECT_TRUE(two.bof());
    // Copies share the rows but each keeps its own current row.
    db::ResultSet copy = two;
    copy.last();
    EXPECT_TRUE(two.bof());
    EXPECT_EQ(copy.current().text("产品编号"), "SP00002");
}

TEST(ResultSet, SortsTextInStrokeOrderWithTiesInStoredOrder)
{
    TempData d;
    db::Store& s = d.store();
    // The code is the row's number in stored order, so the result shows directly which of two
    // equal names came first.
    int i = 0;
    for (const char* name : {"王", "丁", "王", "一"})
        s.insertNamed(db::tables::kc, {{"产品编号", QString::number(++i)}, {"产品名称", QString::fromUtf8(name)}});
    db::ResultSet rs = s.select(db::tables::kc, Condition(), db::Order::by("产品名称"));
    QStringList codes;
    for (int k = 0; k < rs.count(); ++k)
        codes << rs.rowAt(k).text("产品编号");
    // 一 has one stroke, 丁 two and 王 four: row 4, then 2, then the two rows named 王 in the order
    // they were stored, 1 before 3.
    EXPECT_EQ(codes, QStringList({"4", "2", "1", "3"}));
}

TEST(ResultSet, PagesOfRowsComeInTheSetsOrderWhateverTheirPlaceInTheTable)
{
    TempData d;
    db::Store& s = d.store();
    {
        // Stored in the reverse of the code order, so that the set's order is not the table's.
        db::Transaction tx(s);
        for (int i = 300; i >= 1; --i) {
            const QString code = QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0'));
            s.insertNamed(db::tables::spinfo, {{"产品编号", code}, {"产品名称", QStringLiteral("名称") + code},
                                                {"进价", Value(Fixed2::fromCents(i))}});
        }
        tx.commit();
    }
    // By code an index gives the order, and the first rows are read with the search; by name the
    // engine sorts, and every row is read as it is asked for.
    for (const char* order : {"产品编号", "产品名称"}) {
        SCOPED_TRACE(order);
        db::ResultSet rs = s.select(db::tables::spinfo, Condition(), db::Order::by(order));
        ASSERT_EQ(rs.count(), 300);
        // Pages of every size around the reads' batches, at the start, the middle and the end.
        for (auto [first, n] : {std::pair{0, 1}, {3, 7}, {10, 8}, {20, 9}, {40, 33}, {1, 128}, {100, 200}, {290, 50}}) {
            const std::vector<db::Row> page = rs.rowsAt(first, n);
            // A page that runs past the end is cut short: from 290 a request for 50 gives 10 rows.
            ASSERT_EQ(int(page.size()), std::min(n, 300 - first)) << first << "+" << n;
            for (int k = 0; k < int(page.size()); ++k) {
                // Price and code both carry the row's number, so a row served from the wrong place
                // is seen at once: page row k, counted from zero, must be number first + k + 1.
                EXPECT_EQ(page[size_t(k)].text("产品编号"), QStringLiteral("SP%1").arg(first + k + 1, 5, 10, QChar(u'0')));
                EXPECT_EQ(page[size_t(k)].number("进价").cents(), first + k + 1);
            }
        }
        // Starting right after the last row is allowed and gives an empty page.
        EXPECT_TRUE(rs.rowsAt(300, 5).empty());
        EXPECT_EQ(rs.rowAt(127).text("产品编号"), "SP00128");
        EXPECT_EQ(rs.rowAt(128).text("产品编号"), "SP00129");
        EXPECT_EQ(rs.rowAt(299).text("产品编号"), "SP00300");
        // A row read with the search is as it stood then, like every other row of the set.
        s.update(db::tables::spinfo, Condition::exact("产品编号", "SP00001"),
                 {{"进价", [](const db::Row&) { return Value(Fixed2::fromCents(999)); }}});
        EXPECT_EQ(rs.rowAt(0).number("进价").cents(), 1);
        // Puts the price back, because the next round of the outer loop searches anew and expects
        // one cent on this row again.
        s.update(db::tables::spinfo, Condition::exact("产品编号", "SP00001"),
                 {{"进价", [](const db::Row&) { return Value(Fixed2::fromCents(1)); }}});
    }
}

TEST(ResultSet, AnExactSearchInTheOrdersFieldKeepsTheStoredOrderOfItsRows)
{
    TempData d;
    db::Store& s = d.store();
    // Lines of two tickets, interleaved.
    for (int i = 1; i <= 6; ++i)
        s.insertNamed(db::tables::rkdj, {{"入库票号", i % 2 ? QStringLiteral("rkd0002") : QStringLiteral("rkd0001")},
                                         {"产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0'))}});
    // Every row found has the same ticket number, so the order asked for cannot separate them. The
    // odd lines carry rkd0002 and must come as they were stored: 1, 3, 5.
    db::ResultSet rs = s.select(db::tables::rkdj, Condition::exact("入库票号", "rkd0002"), db::Order::by("入库票号"));
    QStringList codes;
    for (const db::Row& r : rs.rowsAt(0, rs.count()))
        codes << r.text("产品编号");
    EXPECT_EQ(codes, QStringList({"SP00001", "SP00003", "SP00005"}));
}

} // namespace

namespace {

// A missing file counts as empty, so a log that does not exist passes as one that was reset. A new
// QFileInfo is made on each call because the class caches what it has read.
qint64 fileSize(const QString& path)
{
    QFileInfo fi(path);
    return fi.exists() ? fi.size() : 0;
}

// A file that cannot be opened gives false, the same answer as a file without the bytes. A caller
// that relies on false for the main file therefore first checks that the bytes were found there.
bool fileHolds(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes);
}

// 300 products and their stock rows, and 300 stock-in lines: every set below is more than a
// screenful, so that the search goes on gathering after it returns.
void fillLarge(db::Store& s)
{
    // One transaction around the 900 inserts, so that they are committed once and not one by one.
    db::Transaction tx(s);
    for (int i = 1; i <= 300; ++i) {
        const QString code = QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0'));
        s.insertNamed(db::tables::spinfo, {{"产品编号", code}, {"产品名称", QStringLiteral("原名") + code}});
        // The quantity equals the product's number, which lets a test recognise a stock row by its
        // figure.
        s.insertNamed(db::tables::kc, {{"产品编号", code}, {"库存数量", Value(Fixed2::fromUnits(i))}});
        db::Row line = stockInLine(code, "1", "2.00", "2.00");
        // Replaces the fixed ticket number with one per line, so that an order by ticket number
        // has no ties.
        line.set("入库票号", QStringLiteral("2003-07-17rkd%1").arg(i, 4, 10, QChar(u'0')));
        s.insert(line);
    }
    tx.commit();
}

} // namespace

TEST(ResultSet, ALargeSetKeepsItsRowsWhileHoldingNoRead)
{
    TempData d;
    db::Store& s = d.store();
    fillLarge(s);
    db::ResultSet goods = s.select(db::tables::spinfo, Condition(), db::Order::by("产品编号"));
    db::ResultSet stock = s.select(db::tables::kc, Condition(), db::Order::stored());
    db::ResultSet lines = s.select(db::tables::rkdj, Condition(), db::Order::by("入库票号"));
    ASSERT_EQ(goods.count(), 300);
    ASSERT_EQ(stock.count(), 300);
    ASSERT_EQ(lines.count(), 300);

    // Changes after the search, on rows inside and past the first screenful.
    s.update(db::tables::spinfo, Condition(), {{"产品名称", [](const db::Row&) { return Value(QStringLiteral("新名")); }}});
    s.update(db::tables::kc, Condition(), {{"库存数量", [](const db::Row&) { return Value(Fixed2()); }}});
    s.removeMaster(db::tables::spinfo, "产品编号", "SP00250");
    // This line carries ticket rkd0001 and would sort near the front, so if it got into the set,
    // the rows after it would move by one and the loop below would fail.
    s.insert(stockInLine("SP00001", "1", "2.00", "2.00"));

    // The first and last rows, two neighbours further in, and index 249, which is the removed
    // product SP00250.
    for (int i : {0, 127, 128, 249, 299}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(goods.rowAt(i).text("产品名称"), QStringLiteral("原名SP%1").arg(i + 1, 5, 10, QChar(u'0')));
        EXPECT_EQ(stock.rowAt(i).number("库存数量"), Fixed2::fromUnits(i + 1));
        EXPECT_EQ(lines.rowAt(i).text("入库票号"), QStringLiteral("2003-07-17rkd%1").arg(i + 1, 4, 10, QChar(u'0')));
    }
    EXPECT_EQ(lines.count(), 300);

    // None of the three holds a read open: the log can be reset, and a server's connections are idle.
    if (d.onServer()) {
        EXPECT_EQ(testing_support::transactionsOpen(d.conninfo()), 0);
        return;
    }
    // SQLite cannot reset its log while a reader still needs it, so a size of zero shows that none
    // of the three sets, all still alive here, has a read open.
    s.checkpoint();
    EXPECT_EQ(fileSize(QDir(d.dir()).filePath("partsdb.db-wal")), 0);
}

// A set copied for its rows and a stream read to its end let go of their own statements; the
// connection goes on to the next searches, each beginning its read with its first statement.
TEST(ResultSet, SearchesAfterACopiedSetOrAStreamReadAsBefore)
{
    TempData d;
    db::Store& s = d.store();
    fillLarge(s);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            db::ResultSet copied = s.select(db::tables::kc, Condition(), db::Order::by("产品编号"));
            ASSERT_EQ(copied.count(), 300);
            EXPECT_EQ(copied.rowAt(299).text("产品编号"), QStringLiteral("SP00300"));
        }
        {
            // The end is marked by an empty block: three blocks of 100 and then one without rows.
            db::RowStream stream(s, db::tables::kc, Condition(), db::Order::by("产品编号"), 100);
            size_t streamed = 0;
            for (auto block = stream.next(); !block.empty(); block = stream.next())
                streamed += block.size();
            EXPECT_EQ(streamed, 300u);
        }
        // The comparison is strict, so SP00100 itself is left out and 200 of the 300 remain.
        db::ResultSet goods = s.select(db::tables::spinfo, Condition::greater("产品编号", QStringLiteral("SP00100")), db::Order::by("产品编号"));
        EXPECT_EQ(goods.count(), 200);
        db::ResultSet lines = s.select(db::tables::rkdj, Condition::greater("入库票号", QStringLiteral("2003-07-17rkd0100")), db::Order::by("入库票号"));
        EXPECT_EQ(lines.count(), 200);
    }
}

// A report reads its rows in blocks, each a read of its own: between two blocks the stream holds
// no read open, and a line saved between them is not the stream's (it reads the register's lines
// as they stood when it began).
TEST(ResultSet, AStreamHoldsNoReadBetweenItsBlocks)
{
    TempData d;
    db::Store& s = d.store();
    fillLarge(s);
    db::RowStream stream(s, db::tables::rkdj, Condition(), db::Order::by("入库票号"), 100);
    size_t streamed = stream.next().size();
    EXPECT_EQ(streamed, 100u);
    if (d.onServer()) {
        EXPECT_EQ(testing_support::transactionsOpen(d.conninfo()), 0);
    } else {
        // The stream is alive and a third read at this point; the log can only shrink to nothing
        // if it waits without a read.
        s.checkpoint();
        EXPECT_EQ(fileSize(QDir(d.dir()).filePath("partsdb.db-wal")), 0);
    }
    s.insert(stockInLine("SP00001", "1", "2.00", "2.00"));
    for (auto block = stream.next(); !block.empty(); block = stream.next())
        streamed += block.size();
    // 300 and not 301: the line inserted between the blocks is not among the rows streamed.
    EXPECT_EQ(streamed, 300u);
}

TEST(ResultSet, ARegisterSetReadAgainAsAStreamIsTheSetAsSearched)
{
    TempData d;
    db::Store& s = d.store();
    fillLarge(s);
    db::ResultSet lines = s.select(db::tables::rkdj, Condition(), db::Order::by("入库票号"));
    // Saved after the search, while the set may still be gathered: not the set's.
    s.insert(stockInLine("SP00001", "1", "2.00", "2.00"));
    // Asked for only after the extra line was saved, yet the stream must give the rows of the set
    // and not those the table holds now.
    std::unique_ptr<db::RowStream> stream = lines.stream(100);
    ASSERT_NE(stream, nullptr);
    // Rows are compared by rowid, so equal content is not enough: they have to be the same rows in
    // the same order.
    std::vector<qint64> streamed, listed;
    for (auto block = stream->next(); !block.empty(); block = stream->next())
        for (const db::Row& r : block)
            streamed.push_back(r.rowid());
    for (const db::Row& r : lines.rowsAt(0, lines.count()))
        listed.push_back(r.rowid());
    // Fixes the number as well, since both lists could agree and still hold the later line.
    EXPECT_EQ(listed.size(), 300u);
    EXPECT_EQ(streamed, listed);
}

// A user searching again before the last search's set is gathered: the set dropped mid-gathering
// stops its read, and the searches after it, on the same connections, find what they should.
TEST(ResultSet, SetsDroppedWhileTheyAreGatheredLeaveTheNextSearchesWhole)
{
    TempData d;
    db::Store& s = d.store();
    std::vector<db::Row> lines;
    for (int i = 1; i <= 30000; ++i) {
        db::Row line(db::schema::table(db::tables::rkdj));
        // The remainder keeps the running number between 1 and 9999, within its four digits.
        line.set("入库票号", QStringLiteral("2024-03-01rkd%1").arg(i % 9999 + 1, 4, 10, QChar(u'0')));
        // Ten codes, SP00000 to SP00009, with 3000 lines each, which is the count expected of the
        // second search.
        line.set("产品编号", QStringLiteral("SP%1").arg(i % 10, 5, 10, QChar(u'0')));
        lines.push_back(line);
    }
    s.insertAll(lines);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        {
            db::ResultSet dropped = s.select(db::tables::rkdj, Condition::like("产品编号", QStringLiteral("SP0000")), db::Order::stored());
            // The search matches all 30000 lines and only ten are asked for, so the set is likely
            // to be still gathering when the block ends and destroys it.
            ASSERT_FALSE(dropped.rowsAt(0, 10).empty());
        }
        db::ResultSet next = s.select(db::tables::rkdj, Condition::like("产品编号", QStringLiteral("SP00007")), db::Order::stored());
        EXPECT_EQ(next.count(), 3000);
    }
}

TEST(ResultSet, OpenSetsNeitherGrowTheLogNorKeepRemovedRowsReadable)
{
    TempData d;
    SKIP_ON_SERVER(d);
    db::Store& s = d.store();
    fillLarge(s);
    const QString parts = QDir(d.dir()).filePath("partsdb.db");
    // SQLite keeps its write-ahead log beside the database, under the same name with this ending.
    const QString wal = parts + QStringLiteral("-wal");
    // Two screens keep their sets open, as a shop leaves them all day.
    db::ResultSet lines = s.select(db::tables::rkdj, Condition(), db::Order::by("入库票号"));
    db::ResultSet stock = s.select(db::tables::kc, Condition(), db::Order::stored());
    // Reads a row well inside each set, to make sure that both really have their rows before the
    // saves begin.
    ASSERT_GT(lines.rowAt(200).rowid(), 0);
    ASSERT_GT(stock.rowAt(200).rowid(), 0);

    // Ten thousand small saves, the log copied into the file every thousand as the main window
    // does when idle: the log never holds more than about a thousand saves' pages.
    qint64 largest = 0;
    for (int i = 0; i < 10000; ++i) {
        s.insert(stockInLine(QStringLiteral("SP%1").arg(i % 300 + 1, 5, 10, QChar(u'0')), "1", "2.00", "2.00"));
        // The size is taken just before the checkpoint, when the log is at its largest for the
        // round. The last round ends at i = 9999, so the loop leaves with a log just reset.
        if (i % 1000 == 999) {
            largest = std::max(largest, fileSize(wal));
            s.checkpoint();
        }
    }
    EXPECT_LT(largest, 8 * 1024 * 1024);
    EXPECT_EQ(fileSize(wal), 0);

    // A product removed while the sets are open leaves no trace of its name in either file.
    const QString secret = QStringLiteral("绝密配件名称");
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP09999")}, {"产品名称", secret}});
    s.checkpoint();
    // Proves that the name did reach the main file; without this its absence after the removal
    // would say nothing.
    ASSERT_TRUE(fileHolds(parts, secret.toUtf8()));
    s.removeMaster(db::tables::spinfo, "产品编号", "SP09999");
    EXPECT_FALSE(fileHolds(parts, secret.toUtf8()));
    EXPECT_FALSE(fileHolds(wal, secret.toUtf8()));
    // The register has grown by ten thousand lines since, and the open sets still count what their
    // searches found.
    EXPECT_EQ(lines.count(), 300);
    EXPECT_EQ(stock.count(), 300);
}

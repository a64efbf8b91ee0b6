// The import without its window: the mapping guessed from the column names, the verdict on every
// row of a dry run (and each reason a row is refused), the write of all of it in one transaction.

#include "database/cursor.h"
#include "database/error.h"
#include "database/importer.h"
#include "database/store.h"
#include "files.h"
#include "support/tempdir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace import_tests;
using testing_support::TempData;
namespace im = db::import;
using im::Outcome;

namespace {

// Builds in memory what a spreadsheet reader would deliver, so a test can try mapping and verdicts
// without a file.
db::spreadsheet::Sheet sheetOf(const QStringList& header, const std::vector<QStringList>& rows)
{
    db::spreadsheet::Sheet s;
    s.header = header;
    s.rows = rows;
    // Row numbers are those of the file, with the header as row 1, so the row at index 0 gets
    // number 2.
    for (size_t i = 0; i < rows.size(); ++i)
        s.rowNumbers.push_back(int(i) + 2);
    return s;
}

// The target is dereferenced unchecked, so these helpers rely on both tables having an import
// target.
const im::Target& goods() { return *im::targetOf(db::tables::spinfo); }
const im::Target& employees() { return *im::targetOf(db::tables::yginfo); }

im::Options typedDates()
{
    im::Options o;
    // The program's own form: month.day.year, four-digit years.
    o.typedDate = [](const QString& s) -> std::optional<QDate> {
        // The pattern is strict about order: 07.17.2003 gives 17 July 2003, while 17.07.2003 would
        // need a month 17 and gives an invalid date, hence nullopt.
        const QDate d = QDate::fromString(s, QStringLiteral("MM.dd.yyyy"));
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    };
    return o;
}

// Runs the usual path of guessed mapping, then dry run, without a progress callback. If dryRun
// returns nothing the test is marked failed but goes on with an empty plan, so check the size of
// rows before indexing into it.
im::Plan planOf(db::Store& s, const im::Target& t, const db::spreadsheet::Sheet& sheet, im::Options o = typedDates())
{
    auto p = im::dryRun(s, t, sheet, im::guessMapping(t, sheet.header), o);
    EXPECT_TRUE(p);
    return p ? std::move(*p) : im::Plan{};
}

// Every stored goods row as text, in code order.
QStringList goodsRows(db::Store& s)
{
    QStringList out;
    // The fixed order lets two snapshots be compared as whole lists, whatever order the rows were
    // inserted in.
    for (const db::Row& r : s.rows(db::tables::spinfo, {}, db::Order::by("产品编号"))) {
        QStringList v;
        for (int i = 0; i < r.table().shownFields(); ++i) {
            const db::Value& x = r.at(i);
            // A shown goods field must hold either text or a Fixed2; std::get would throw on any
            // other kind of value.
            v << (std::holds_alternative<QString>(x) ? std::get<QString>(x) : std::get<db::Fixed2>(x).toString());
        }
        out << v.join(u'|');
    }
    return out;
}

// Stores a record directly, past the import, as the starting state of a test. The price must parse
// as a Fixed2, because the result is dereferenced unchecked. Fields not set here read back as
// empty text or 0.00.
void addGoods(db::Store& s, const QString& code, const QString& name, const char* price, const QString& location = {})
{
    db::Row r(db::schema::table(db::tables::spinfo));
    r.set("产品编号", code);
    r.set("产品名称", name);
    r.set("进价", *db::Fixed2::parse(QString::fromLatin1(price)));
    r.set("货位", location);
    s.insert(r);
}

TEST(Mapping, ColumnsAreFoundByTheFieldsNamesAndTheirUsualOtherNames)
{
    // The headers carry the noise of real files: outer spaces, a full-width colon, a unit in
    // brackets and a space inside a name. None of it may prevent a match.
    const QStringList header{"名称", "编号", " 产品名称： ", "进价（元）", "售价", "零件 号", "备注", "单位"};
    // A mapping is indexed by the table's field and holds the column of the header, or -1 where no
    // column fits the field.
    const im::Mapping m = im::guessMapping(goods(), header);
    const db::TableDef& t = db::schema::table(db::tables::spinfo);
    auto column = [&](const char* f) { return m[size_t(t.indexOf(f))]; };
    EXPECT_EQ(column("产品编号"), 1);
    EXPECT_EQ(column("产品名称"), 2); // its own name wins over "名称"
    EXPECT_EQ(column("进价"), 3);
    EXPECT_EQ(column("零售价"), 4);
    EXPECT_EQ(column("零件号"), 5);
    EXPECT_EQ(column("单位"), 7);
    EXPECT_EQ(column("批发价"), -1);
    EXPECT_EQ(column("简称"), -1);

    const im::Mapping e = im::guessMapping(employees(), {"工号", "姓名", "性别", "入职日期", "工资"});
    // Compares the whole mapping in field order: 入职日期 is column 3 and lands at field index 5, 工资
    // is column 4 and lands at index 6, and the fields without a column stay -1.
    EXPECT_EQ(e, (im::Mapping{0, 1, 2, -1, -1, 3, 4, -1}));
    const im::Mapping k = im::guessMapping(*im::targetOf(db::tables::kh), {"客户名称", "邮编", "E-mail", "编码"});
    const db::TableDef& kh = db::schema::table(db::tables::kh);
    EXPECT_EQ(k[size_t(kh.indexOf("客户全称"))], 0);
    EXPECT_EQ(k[size_t(kh.indexOf("邮政编码"))], 1);
    EXPECT_EQ(k[size_t(kh.indexOf("邮箱网址"))], 2);
    EXPECT_EQ(k[size_t(kh.indexOf("客户编号"))], 3);
}

TEST(DryRun, EveryBadRowIsRefusedWithItsReason)
{
    TempData d;
    // One row of the file with its expected verdict. The position in the list matters: case i is
    // file row i + 2, and the two SP00009 cases name rows 12 and 13 in their reasons, so inserting
    // a case above them changes those texts.
    struct Case {
        QStringList row; // 产品编号, 产品名称, 进价
        Outcome outcome;
        const char* reasons; // joined with "|"
    };
    // One character over the limit of 40, to hit the boundary exactly.
    const QString longName = QString(41, QChar(u'件'));
    const std::vector<Case> cases = {
        {{"SP00001", "刹车片", "12.50"}, Outcome::Add, ""},
        {{"SP1", "火花塞", "1"}, Outcome::Refuse, "编号“SP1”不合规则：应为“SP”加五位数字"},
        {{"sp00002", "火花塞", "1"}, Outcome::Refuse, "编号“sp00002”不合规则：应为“SP”加五位数字"},
        {{"SP000021", "火花塞", "1"}, Outcome::Refuse, "编号“SP000021”不合规则：应为“SP”加五位数字"},
        {{"SP00003", "机油", "abc"}, Outcome::Refuse, "“进价”不是数字（最多两位小数）：“abc”"},
        {{"SP00004", "机油", "12.345"}, Outcome::Refuse, "“进价”不是数字（最多两位小数）：“12.345”"},
        {{"SP00005", "机油", "-1"}, Outcome::Refuse, "“进价”超出“999999.99”的范围：-1"},
        {{"SP00006", "机油", "1000000"}, Outcome::Refuse, "“进价”超出“999999.99”的范围：1000000"},
        {{"SP00007", "机油", "1,234.50"}, Outcome::Add, ""},
        {{"SP00008", longName, "1"}, Outcome::Refuse, "“产品名称”长于40个字（有41个字）"},
        {{"SP00009", "滤清器", "2"}, Outcome::Refuse, "编号“SP00009”在文件中出现了2次（第12、13行）"},
        {{"SP00009", "滤清器", "2"}, Outcome::Refuse, "编号“SP00009”在文件中出现了2次（第12、13行）"},
        {{"SP00010", "", "x"}, Outcome::Refuse, "“进价”不是数字（最多两位小数）：“x”"},
        {{"", "雨刷", "3"}, Outcome::Refuse, "编号是空的"},
        {{"", "雨刷", "y"}, Outcome::Refuse, "“进价”不是数字（最多两位小数）：“y”|编号是空的"},
        {{"  ", " ", ""}, Outcome::Refuse, "(skipped)"},
        {{"SP00011", "  空调滤芯  ", ""}, Outcome::Add, ""},
    };
    std::vector<QStringList> rows;
    for (const Case& c : cases)
        rows.push_back(c.row);
    im::Options o = typedDates();
    // With drawing off, an empty code is a reason to refuse. With it on, the row would be given
    // the next free code instead.
    o.drawCodes = false;
    const im::Plan plan = planOf(d.store(), goods(), sheetOf({"产品编号", "产品名称", "进价"}, rows), o);
    // The blank row is left out; every other row is there with its own number.
    ASSERT_EQ(plan.rows.size(), cases.size() - 1);
    // Counts plan rows apart from cases, because the blank row has a case but no plan row. The
    // last case has i = 16 and is read from plan.rows[15], yet must still report file row 18.
    size_t at = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (QString::fromUtf8(cases[i].reasons) == u"(skipped)")
            continue;
        const im::RowPlan& r = plan.rows[at++];
        SCOPED_TRACE("file row " + std::to_string(i + 2));
        EXPECT_EQ(r.rowNumber, int(i) + 2);
        EXPECT_EQ(r.outcome, cases[i].outcome);
        // Reasons are compared in order and in full. A row with both a bad price and an empty code
        // must list both, with the price first.
        EXPECT_EQ(r.reasons.join(u'|'), QString::fromUtf8(cases[i].reasons));
    }
    // Case 8 comes before the blank row, so its index is the same in the plan. The text 1,234.50
    // loses its thousands comma and becomes 123450 cents.
    EXPECT_EQ(plan.rows[8].row.number("进价"), db::Fixed2::fromCents(123450));
    EXPECT_EQ(plan.rows.back().row.text("产品名称"), QStringLiteral("空调滤芯"));
    // The rows to add are SP00001, SP00007 and SP00011. Both SP00009 rows are refused, not just
    // the second, and an empty price is no reason to refuse.
    EXPECT_EQ(plan.count(Outcome::Add), 3);
}

TEST(DryRun, DatesAreRealDaysInTheFormsASpreadsheetWritesThem)
{
    TempData d;
    struct Case {
        const char* cell;
        QDate date; // null: refused
    };
    const std::vector<Case> cases = {
        {"2003-07-17", QDate(2003, 7, 17)},  {"2003/7/5", QDate(2003, 7, 5)},   {"2003.07.05", QDate(2003, 7, 5)},
        {"2003年7月17日", QDate(2003, 7, 17)}, {"07.17.2003", QDate(2003, 7, 17)}, {"", QDate()},
        {"2003-02-30", QDate()},             {"17.07.2003", QDate()},           {"明天", QDate()},
    };
    std::vector<QStringList> rows;
    for (const Case& c : cases)
        rows.push_back({QString(), QStringLiteral("张三"), QString::fromUtf8(c.cell)});
    // The code column is left empty, so codes are drawn and the date alone decides the verdict.
    const im::Plan plan = planOf(d.store(), employees(), sheetOf({"员工编号", "员工姓名", "聘用日期"}, rows));
    ASSERT_EQ(plan.rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].cell);
        const im::RowPlan& r = plan.rows[i];
        // A null date stands for two outcomes: an empty cell is accepted and leaves the date null,
        // while a cell with text that is no real day, such as 2003-02-30, is refused.
        const bool refused = cases[i].date.isNull() && *cases[i].cell;
        if (refused) {
            EXPECT_EQ(r.outcome, Outcome::Refuse);
            EXPECT_EQ(r.reasons, QStringList{QStringLiteral("“聘用日期”不是有效的日期：“%1”").arg(QString::fromUtf8(cases[i].cell))});
        } else {
            EXPECT_EQ(r.outcome, Outcome::Add);
            EXPECT_EQ(r.row.date("聘用日期"), cases[i].date);
        }
    }
}

TEST(DryRun, WritesNothingAndTellsAdditionsChangesAndTheSame)
{
    TempData d;
    db::Store& s = d.store();
    addGoods(s, QStringLiteral("SP00001"), QStringLiteral("刹车片"), "1.00", QStringLiteral("A-01"));
    addGoods(s, QStringLiteral("SP00005"), QStringLiteral("火花塞"), "2.00");
    const QStringList before = goodsRows(s);
    // Taken before the dry run, so that both the visible rows and the store's change stamp can
    // show that planning wrote nothing.
    const auto stamp = s.changeStamp();
    const auto sheet = sheetOf({"编号", "名称", "进价"}, {{"SP00001", "刹车片", "1.50"},
                                                         {"SP00005", "火花塞", "2"},
                                                         {"", "机油", "3"},
                                                         {"SP00007", "滤清器", "4"},
                                                         {"", "雨刷", "5"}});
    const im::Plan plan = planOf(s, goods(), sheet);
    EXPECT_EQ(goodsRows(s), before);
    EXPECT_TRUE(testing_support::nothingWrittenSince(d, stamp));

    ASSERT_EQ(plan.rows.size(), 5u);
    EXPECT_EQ(plan.rows[0].outcome, Outcome::Change);
    // The entries are field indexes of the table definition. The name is equal and the location
    // isn't in the file, so the price, 1.00 against 1.50, is the one difference.
    EXPECT_EQ(plan.rows[0].changed, std::vector<int>{db::schema::table(db::tables::spinfo).indexOf("进价")});
    // Prices are compared as amounts, not as text: 2 in the file equals the stored 2.00.
    EXPECT_EQ(plan.rows[1].outcome, Outcome::Same);
    // Codes are drawn after the greatest of the table and of the file, in file order.
    EXPECT_EQ(plan.rows[2].outcome, Outcome::Add);
    // The greatest code is SP00005 in the table and SP00007 in the file, so drawing starts at
    // SP00008, even though this row comes before SP00007 in the file.
    EXPECT_EQ(plan.rows[2].code, QStringLiteral("SP00008"));
    EXPECT_TRUE(plan.rows[2].codeDrawn);
    EXPECT_EQ(plan.rows[3].code, QStringLiteral("SP00007"));
    EXPECT_FALSE(plan.rows[3].codeDrawn);
    EXPECT_EQ(plan.rows[4].code, QStringLiteral("SP00009"));

    const auto written = im::write(s, plan);
    ASSERT_TRUE(written);
    // Of the five rows three are additions and one is a change; the row that is the same counts in
    // neither number.
    EXPECT_EQ(written->added, 3);
    EXPECT_EQ(written->changed, 1);
    // A field the file does not give keeps its stored value.
    EXPECT_EQ(goodsRows(s), (QStringList{"SP00001||刹车片|||||A-01|1.50|0.00|0.00||", "SP00005||火花塞||||||2.00|0.00|0.00||",
                                         "SP00007||滤清器||||||4.00|0.00|0.00||", "SP00008||机油||||||3.00|0.00|0.00||",
                                         "SP00009||雨刷||||||5.00|0.00|0.00||"}));
    // The same file again changes nothing.
    const im::Plan again = planOf(s, goods(), sheetOf({"编号", "名称", "进价"}, {{"SP00001", "刹车片", "1.50"}}));
    EXPECT_EQ(again.rows.front().outcome, Outcome::Same);
}

TEST(DryRun, LongTextsAreCutWhenTheUserSaysSoAndLineBreaksFollowTheBox)
{
    TempData d;
    im::Options cut = typedDates();
    cut.longText = im::LongText::Cut;
    // 38 characters plus ABCD make 42, so cutting to 40 removes CD, and the note must report 2
    // characters.
    const QString name = QString(38, QChar(u'件')) + QStringLiteral("ABCD");
    const im::Plan plan = planOf(d.store(), goods(), sheetOf({"产品编号", "产品名称", "商品说明"}, {{"SP00001", name, "前轮\n后轮"}}), cut);
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(plan.rows[0].outcome, Outcome::Add);
    EXPECT_EQ(plan.rows[0].notes, QStringList{QStringLiteral("“产品名称”长于40个字，已截去后面的2个字")});
    ASSERT_TRUE(im::write(d.store(), plan));
    const auto row = d.store().findFirst(db::tables::spinfo, db::Condition::exact("产品编号", QStringLiteral("SP00001")));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("产品名称"), QString(38, QChar(u'件')) + QStringLiteral("AB"));
    // The line break becomes a space instead of vanishing, which keeps the two words apart.
    EXPECT_EQ(row->text("商品说明"), QStringLiteral("前轮 后轮")); // a box of one line
    // The remarks of an employee are a box of several lines.
    const im::Plan e = planOf(d.store(), employees(), sheetOf({"员工姓名", "备注"}, {{"张三", "一\r\n二"}}));
    // A several-line field keeps its break, but \r\n is reduced to a single \n.
    EXPECT_EQ(e.rows[0].row.text("备注"), QStringLiteral("一\n二"));
}

TEST(DryRun, NoCodeIsDrawnPastTheLastOne)
{
    TempData d;
    addGoods(d.store(), QStringLiteral("SP99998"), QStringLiteral("刹车片"), "1");
    // The table already holds SP99998. The first row takes SP99999, the last code with five
    // digits, and the second has none left and must be refused rather than given a sixth digit or
    // an old code.
    const im::Plan plan = planOf(d.store(), goods(), sheetOf({"产品名称"}, {{"一"}, {"二"}}));
    EXPECT_EQ(plan.rows[0].code, QStringLiteral("SP99999"));
    EXPECT_EQ(plan.rows[0].outcome, Outcome::Add);
    EXPECT_EQ(plan.rows[1].outcome, Outcome::Refuse);
    EXPECT_EQ(plan.rows[1].reasons, QStringList{QStringLiteral("编号已用到SP99999，无法再编号")});
}

TEST(Write, ImportedRowsAreFoundSteppedAndSearchedAsRowsTypedIn)
{
    TempData d;
    db::Store& s = d.store();
    addGoods(s, QStringLiteral("SP00002"), QStringLiteral("火花塞"), "1");
    // The rows are out of code order and have spaces around some values, so the lookups below
    // succeed only if the import trims texts and the new rows join the normal order.
    const im::Plan plan = planOf(s, goods(), sheetOf({"产品编号", "零件号", "产品名称"}, {{"SP00003", " 4411-01 ", "刹车片 "},
                                                                                        {"SP00001", "5500", "机油滤清器"}}));
    ASSERT_TRUE(im::write(s, plan));
    db::Cursor c(s, db::tables::spinfo);
    c.setOrder("产品编号");
    QStringList stepped;
    // Stepping must place the imported SP00001 before the record that was there first, and SP00003
    // after it.
    for (bool on = c.first(); on; on = c.next())
        stepped << c.current().text("产品编号");
    EXPECT_EQ(stepped, (QStringList{"SP00001", "SP00002", "SP00003"}));
    EXPECT_TRUE(c.seek(QStringLiteral("SP00003")));
    EXPECT_EQ(c.current().text("零件号"), QStringLiteral("4411-01"));
    // No code equals SP0000, yet three are counted: plainEqual matches the beginning of the text
    // here.
    EXPECT_EQ(s.count(db::tables::spinfo, db::Condition::plainEqual("产品编号", QStringLiteral("SP0000"))), 3);
    EXPECT_EQ(s.count(db::tables::spinfo, db::Condition::like("产品名称", QStringLiteral("滤清"))), 1);
    EXPECT_TRUE(s.findFirst(db::tables::spinfo, db::Condition::exact("零件号", QStringLiteral("5500"))));
    // An exact match finds this name because the trailing space of the file was removed before
    // storing.
    EXPECT_EQ(s.count(db::tables::spinfo, db::Condition::exact("产品名称", QStringLiteral("刹车片"))), 1);
    // Numbering for new records must go on from the imported codes, so the next one follows
    // SP00003.
    EXPECT_EQ(*db::mastercode::next(s, *db::mastercode::of(db::tables::spinfo)), QStringLiteral("SP00004"));
}

TEST(Write, DataChangedSinceTheDryRunWritesNothing)
{
    TempData d;
    db::Store& s = d.store();
    addGoods(s, QStringLiteral("SP00001"), QStringLiteral("刹车片"), "1");
    // Against the stored SP00001 this plans one change and two additions, one with a drawn code
    // and one with SP00003. Each case below disturbs a record that this plan depends on.
    const auto sheet = sheetOf({"产品编号", "产品名称"}, {{"SP00001", "刹车片（前）"}, {"", "机油"}, {"SP00003", "火花塞"}});
    struct Case {
        const char* what;
        // Runs between the dry run and the write, standing in for another window or computer.
        std::function<void()> meanwhile;
    };
    const std::vector<Case> cases = {
        {"a code the import would add was added elsewhere", [&] { addGoods(s, QStringLiteral("SP00003"), QStringLiteral("别处"), "1"); }},
        {"a record it would change was changed", [&] {
             s.update(db::tables::spinfo, db::Condition::exact("产品编号", QStringLiteral("SP00001")),
                      {{"进价", [](const db::Row&) { return db::Value(db::Fixed2::fromCents(700)); }}});
         }},
        {"a record it would change was removed",
         [&] { s.removeMaster(db::tables::spinfo, "产品编号", QStringLiteral("SP00001")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const im::Plan plan = planOf(s, goods(), sheet);
        // Also shows that the previous case was put back properly; a leftover SP00003 or a missing
        // SP00001 would turn an addition into a change or the reverse.
        ASSERT_EQ(plan.count(Outcome::Add) + plan.count(Outcome::Change), 3);
        c.meanwhile();
        // Taken after the outside change, so the comparison below expects that change to survive
        // and nothing of the import to be added to it.
        const QStringList before = goodsRows(s);
        try {
            im::write(s, plan);
            // Reached when write returns normally, which would mean that a stale plan was
            // accepted.
            ADD_FAILURE() << "written";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("预览之后，表中的数据已被改动（也许是另一个窗口或另一台电脑）。数据没有导入，请重新预览。"));
        }
        EXPECT_EQ(goodsRows(s), before);
        // An open transaction left behind by the failed write would swallow the clean-up below and
        // the next case.
        EXPECT_FALSE(s.inTransaction());
        // Put back what the case changed, for the next one.
        s.removeMaster(db::tables::spinfo, "产品编号", QStringLiteral("SP00003"));
        // SP00001 is removed and added again because a case may have changed its price or deleted
        // it. Both removals run after each case, even where the record is already gone.
        s.removeMaster(db::tables::spinfo, "产品编号", QStringLiteral("SP00001"));
        addGoods(s, QStringLiteral("SP00001"), QStringLiteral("刹车片"), "1");
    }
}

TEST(Write, ACancelWritesNothing)
{
    TempData d;
    db::Store& s = d.store();
    std::vector<QStringList> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({QString(), QStringLiteral("配件%1").arg(i)});
    // One plan serves both rounds below. That works because a cancelled write leaves the table
    // empty, just as the dry run saw it.
    const im::Plan plan = planOf(s, goods(), sheetOf({"编号", "名称"}, rows));
    ASSERT_EQ(plan.count(Outcome::Add), 3000);
    for (int stopAt : {2, 7}) { // while writing, and at the end before the commit
        int calls = 0;
        // The callback returns false on call number stopAt. A cancel yields an empty result,
        // unlike stale data, which throws db::Error.
        EXPECT_FALSE(im::write(s, plan, [&](double) { return ++calls < stopAt; }));
        // After the first false, write must not ask again.
        EXPECT_EQ(calls, stopAt);
        // Zero rows also when the cancel comes at the seventh call, so what was already written
        // has been rolled back.
        EXPECT_EQ(s.count(db::tables::spinfo), 0);
        EXPECT_FALSE(s.inTransaction());
    }
    // And the dry run too stops when told.
    int calls = 0;
    EXPECT_FALSE(im::dryRun(s, goods(), sheetOf({"编号", "名称"}, rows), im::guessMapping(goods(), {"编号", "名称"}), {},
                            [&](double) { return ++calls < 2; }));
}

TEST(Files, AGb18030CsvAndAnXlsxWorkbookImportWhole)
{
    TempData d;
    db::Store& s = d.store();
    const QString csv = QDir(d.home()).filePath(QStringLiteral("客户.csv"));
    // The quoted address contains a comma and must stay one field. The second customer has no code
    // and should be given KH00002, the one after the file's own KH00001.
    writeFile(csv, gb18030(QStringLiteral("客户编号,客户名称,地址,邮编\r\nKH00001,上海汽配有限公司,\"上海市, 中山北路1号\",200000\r\n,"
                                          "北京东风汽修厂,北京市朝阳区,100000\r\n")));
    const auto sheet = db::spreadsheet::read(csv);
    ASSERT_TRUE(sheet);
    // The encoding is detected from the bytes, as read is given nothing but the path.
    EXPECT_EQ(sheet->encoding, QStringLiteral("GB18030"));
    const im::Target& kh = *im::targetOf(db::tables::kh);
    ASSERT_TRUE(im::write(s, planOf(s, kh, *sheet)));
    const auto second = s.findFirst(db::tables::kh, db::Condition::exact("客户编号", QStringLiteral("KH00002")));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text("客户全称"), QStringLiteral("北京东风汽修厂"));
    EXPECT_EQ(s.findFirst(db::tables::kh, db::Condition::exact("客户编号", QStringLiteral("KH00001")))->text("地址"),
              QStringLiteral("上海市, 中山北路1号"));

    const QString xlsx = QDir(d.home()).filePath(QStringLiteral("员工.xlsx"));
    // Salaries and dates are written as real number and date cells, so the reader has to turn them
    // back into texts that the dry run accepts.
    writeXlsx(xlsx, {{QStringLiteral("员工"),
                      {{"工号", "姓名", "入职日期", "工资", "备注"},
                       {"YG00001", "张三", Cell::date("2003-07-17"), Cell::num(2500.5), "老员工"},
                       {"", "李四", Cell::date("2010-01-04"), Cell::num(3000), ""}}}});
    const auto book = db::spreadsheet::read(xlsx);
    ASSERT_TRUE(book);
    ASSERT_TRUE(im::write(s, planOf(s, employees(), *book)));
    const auto li = s.findFirst(db::tables::yginfo, db::Condition::exact("员工编号", QStringLiteral("YG00002")));
    ASSERT_TRUE(li);
    EXPECT_EQ(li->text("员工姓名"), QStringLiteral("李四"));
    EXPECT_EQ(li->date("聘用日期"), QDate(2010, 1, 4));
    // Money is kept in hundredths: the cell 3000 becomes 300000, and 2500.5, with a single
    // decimal, becomes 250050.
    EXPECT_EQ(li->number("薪金"), db::Fixed2::fromCents(300000));
    EXPECT_EQ(s.findFirst(db::tables::yginfo, db::Condition::exact("员工编号", QStringLiteral("YG00001")))->number("薪金"),
              db::Fixed2::fromCents(250050));
}

} // namespace

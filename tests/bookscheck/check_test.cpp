// The books check: sound books are reported sound; books with one fault of each kind have each
// found and named; a damaged file is named and the check still reports.

#include "database/bookscheck.h"
#include "database/store.h"
#include "ledger.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

using namespace books_tests;
using testing_support::TempData;
using db::books::Check;

namespace {

std::set<std::pair<Check, QString>> found(const db::books::Report& r)
{
    std::set<std::pair<Check, QString>> out;
    for (const auto& f : r.findings)
        out.insert({f.check, f.where});
    return out;
}

TEST(BooksCheck, SoundBooksAreReportedSoundAndNothingIsWritten)
{
    TempData d;
    soundBooks(d.store());
    const auto stamp = d.store().changeStamp();
    const auto r = db::books::run(d.store());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->sound());
    EXPECT_TRUE(r->findings.empty());
    ASSERT_EQ(r->checks.size(), 7u);
    for (const auto& c : r->checks)
        EXPECT_EQ(c.faults, 0) << c.title.toStdString();
    // On a server the files are the server's own: none of them is checked by the program.
    EXPECT_EQ(r->checks[0].examined, d.onServer() ? QStringLiteral("0 个数据文件（账本在数据库服务器上，文件由服务器保管）") : QStringLiteral("2 个数据文件"));
    auto examined = [&](Check c) {
        for (const auto& x : r->checks)
            if (x.check == c)
                return x.examined;
        return QString();
    };
    EXPECT_EQ(examined(Check::TicketHeads), QStringLiteral("6 张票据（8 行）"));
    EXPECT_EQ(examined(Check::Stock), QStringLiteral("3 条库存记录，3 个有出入库记录的产品"));
    EXPECT_TRUE(testing_support::nothingWrittenSince(d, stamp));
}

TEST(BooksCheck, OneFaultOfEachKindIsFoundAndNamed)
{
    TempData d;
    SKIP_ON_SERVER(d); // plants an index in the data file
    db::Store& s = d.store();
    soundBooks(s);
    using M = db::Movement;
    // Lines of a product that has no goods record (its stock row agrees).
    saveTicket(s, M::StockIn, QStringLiteral("2003-07-20rkd0003"), {{"SP00009", "2", "1.00"}}, {"2003-07-20"});
    // A ticket whose lines name two customers.
    Head other{"2003-07-20", "北京汽修"};
    saveTicket(s, M::StockOut, QStringLiteral("2003-07-20ckd0003"), {{"SP00001", "1", "6.00"}, {"SP00001", "1", "6.00"}},
               {"2003-07-20"}, {Head{"2003-07-20"}, other});
    // One number saved by two tickets, another ticket between them.
    saveTicket(s, M::StockIn, QStringLiteral("2003-07-21rkd0004"), {{"SP00003", "1", "1.00"}}, {"2003-07-21"});
    saveTicket(s, M::StockIn, QStringLiteral("2003-07-21rkd0005"), {{"SP00003", "1", "1.00"}}, {"2003-07-21"});
    saveTicket(s, M::StockIn, QStringLiteral("2003-07-21rkd0004"), {{"SP00003", "1", "1.00"}}, {"2003-07-21"});
    // A stock quantity that its movements do not give (its value made to agree with its price,
    // so that only the quantity is wrong).
    rawSql(d.dir(), QStringLiteral("UPDATE tabkc SET 库存数量 = 500, 库存金额 = 1500 WHERE 产品编号 = 'SP00002'"));
    // A stock value that is not quantity times price.
    rawSql(d.dir(), QStringLiteral("UPDATE tabkc SET 库存金额 = 1 WHERE 产品编号 = 'SP00001'"));
    // An index no declaration of ours makes.
    rawSql(d.dir(), QStringLiteral("CREATE INDEX stray ON tabkc (产品名称)"));

    const auto r = db::books::run(s);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->sound());
    const QString file = QDir::toNativeSeparators(QDir(d.dir()).filePath(QStringLiteral("partsdb.db")));
    EXPECT_EQ(found(*r), (std::set<std::pair<Check, QString>>{
                             {Check::Schema, file},
                             {Check::Stock, QStringLiteral("SP00002")},
                             {Check::StockValue, QStringLiteral("SP00001")},
                             {Check::NoGoods, QStringLiteral("SP00009")},
                             {Check::TicketHeads, QStringLiteral("2003-07-20ckd0003")},
                             {Check::TicketTwice, QStringLiteral("2003-07-21rkd0004")},
                         }));
    for (Check c : {Check::Schema, Check::Stock, Check::StockValue, Check::NoGoods, Check::TicketHeads, Check::TicketTwice})
        EXPECT_EQ(r->faults(c), 1) << db::books::checkTitle(c).toStdString();
    EXPECT_EQ(r->faults(Check::Files), 0);
    auto text = [&](Check c) {
        for (const auto& f : r->findings)
            if (f.check == c)
                return f.text;
        return QString();
    };
    EXPECT_EQ(text(Check::Schema), QStringLiteral("数据文件 %1 中有本程序没有的索引“stray”。").arg(file));
    EXPECT_EQ(text(Check::Stock), QStringLiteral("库存数量为5.00，出入库记录合计为0.50（入库1行、出库2行、销售退货0行、进货退货1行），相差4.50"));
    EXPECT_EQ(text(Check::StockValue), QStringLiteral("库存金额为0.01，库存数量5.00乘进价6.00应为30.00"));
    EXPECT_EQ(text(Check::NoGoods), QStringLiteral("商品信息中没有这个产品，登记表中有它的行：入库登记表1行"));
    EXPECT_EQ(text(Check::TicketHeads), QStringLiteral("出库登记表的2行在表头上不一致：往来单位（上海汽配、北京汽修）"));
    EXPECT_EQ(text(Check::TicketTwice), QStringLiteral("入库登记表中这个票号分2次保存（各1、1行），是2张票用了同一个票号"));
}

TEST(BooksCheck, AStockRowWithoutItsMovementsAndMovementsWithoutAStockRowAreFaults)
{
    TempData d;
    db::Store& s = d.store();
    soundBooks(s);
    rawSql(d.location(), QStringLiteral("DELETE FROM tabkc WHERE 产品编号 = 'SP00003'"));
    rawSql(d.location(), QStringLiteral("INSERT INTO tabkc (产品编号, 库存数量, 进价, 库存金额) VALUES ('SP00004', 100, 100, 100)"));
    const auto r = db::books::run(s);
    ASSERT_TRUE(r);
    EXPECT_EQ(found(*r), (std::set<std::pair<Check, QString>>{{Check::Stock, QStringLiteral("SP00003")},
                                                             {Check::Stock, QStringLiteral("SP00004")}}));
}

TEST(BooksCheck, ADamagedFileIsNamedAndTheCheckStillReports)
{
    TempData d;
    SKIP_ON_SERVER(d);
    db::Store& s = d.store();
    for (int i = 1; i <= 3000; ++i)
        addGoods(s, QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0')));
    d.close();
    // A page near the end of the file (of the catalogue or its indexes) overwritten.
    QFile f(QDir(d.dir()).filePath(QStringLiteral("partsdb.db")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(f.size() - 4096 * 3 + 8));
    f.write(QByteArray(2000, '\x5a'));
    f.close();
    d.reopen();
    const auto r = db::books::run(d.store());
    ASSERT_TRUE(r);
    EXPECT_GE(r->faults(Check::Files), 1);
    ASSERT_FALSE(r->findings.empty());
    EXPECT_EQ(r->findings.front().check, Check::Files);
    EXPECT_EQ(r->findings.front().where, QDir::toNativeSeparators(QDir(d.dir()).filePath(QStringLiteral("partsdb.db"))));
    EXPECT_TRUE(r->findings.front().text.startsWith(QStringLiteral("引擎检查发现："))) << r->findings.front().text.toStdString();
}

TEST(BooksCheck, StopsWhenToldAndRunsOnAThreadOfItsOwn)
{
    TempData d;
    soundBooks(d.store());
    int calls = 0;
    EXPECT_FALSE(db::books::run(d.store(), [&](double) { return ++calls < 2; }));
    db::books::Job job(d.store());
    while (!job.finished())
        QThread::msleep(1);
    ASSERT_TRUE(job.report());
    EXPECT_TRUE(job.report()->sound());
    EXPECT_FALSE(job.failure());
    EXPECT_DOUBLE_EQ(job.progress(), 1.0);
}

TEST(BooksCheck, TheReportExportsAsCsv)
{
    db::books::Report r;
    r.checks = {{Check::Stock, db::books::checkTitle(Check::Stock), QStringLiteral("3 条库存记录"), 1},
                {Check::NoGoods, db::books::checkTitle(Check::NoGoods), QStringLiteral("3 个产品编号"), 0}};
    r.findings = {{Check::Stock, QStringLiteral("SP00002"), QStringLiteral("库存数量为5.00，合计为\"0.50\"")}};
    const QByteArray csv = db::books::toCsv(r);
    EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBF")
                       + QStringLiteral("检查项目,结果,位置,说明\r\n"
                                        "库存数量与出入库记录,发现1处问题,,检查了3 条库存记录\r\n"
                                        "登记表中的产品与商品信息,无误,,检查了3 个产品编号\r\n"
                                        "库存数量与出入库记录,问题,SP00002,\"库存数量为5.00，合计为\"\"0.50\"\"\"\r\n")
                             .toUtf8());
}

} // namespace

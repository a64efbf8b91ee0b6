// The store's lookups are index lookups: recorded on a small and a ten times larger data
// directory, their statements take the same virtual-machine steps and step no full scan, while a
// search that must look at every row (like) takes ten times the steps.

#include "bench/datagen.h"
#include "bench/statement_log.h"

#include "database/cursor.h"
#include "database/resultset.h"
#include "database/store.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using db::Condition;

bench::Sizes sized(int lines)
{
    bench::Sizes s;
    s.products = lines / 10;
    s.stockInLines = s.stockOutLines = lines;
    s.returnLines = lines / 10;
    s.stockRows = s.products;
    s.customers = s.suppliers = s.employees = 20;
    return s;
}

struct Recorded {
    bench::StatementRun main; // the first statement that is not transaction control
    QStringList plan;
};

class Lookups : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tmp_ = new QTemporaryDir;
        small_ = QDir(tmp_->path()).filePath("small");
        large_ = QDir(tmp_->path()).filePath("large");
        bench::generate(small_, sized(1000), 11);
        bench::generate(large_, sized(10000), 11);
    }
    static void TearDownTestSuite()
    {
        delete tmp_;
        tmp_ = nullptr;
    }

    // Runs op on a freshly opened store and returns the first search statement it ran.
    static Recorded record(const QString& dir, const std::function<void(db::Store&)>& op)
    {
        bench::StatementRecorder rec;
        auto store = db::Store::open(dir);
        rec.clear();
        op(*store);
        // The statement that did the work: the one of most steps (a search also asks small
        // things, such as the register's last line, on the way).
        const bench::StatementRun* main = nullptr;
        for (const auto& r : rec.runs())
            if (!bench::isHousekeeping(r.sql) && (!main || r.vmSteps > main->vmSteps))
                main = &r;
        if (!main) {
            ADD_FAILURE() << "no statement ran";
            return {};
        }
        return {*main, bench::queryPlan(store->connection().getHandle(), main->sql)};
    }

    // A ticket number of the register that has exactly `lines` lines, so that both sizes return alike.
    static QString ticketOfLines(const QString& dir, int lines)
    {
        auto store = db::Store::open(dir);
        db::Cursor c(*store, db::tables::rkdj);
        c.setOrder("入库票号");
        QString number;
        int n = 0;
        for (bool on = c.first(); on; on = c.next()) {
            if (c.current().text("入库票号") != number) {
                if (n == lines)
                    return number;
                number = c.current().text("入库票号");
                n = 0;
            }
            ++n;
        }
        return n == lines ? number : QString();
    }

    static void expectLookup(const std::function<void(db::Store&)>& op)
    {
        const Recorded a = record(small_, op), b = record(large_, op);
        SCOPED_TRACE(a.main.sql.toStdString());
        EXPECT_EQ(a.main.sql, b.main.sql);
        EXPECT_EQ(a.main.fullScanSteps, 0);
        EXPECT_EQ(b.main.fullScanSteps, 0);
        EXPECT_EQ(a.main.vmSteps, b.main.vmSteps);
        EXPECT_GT(a.main.vmSteps, 0);
        ASSERT_FALSE(b.plan.isEmpty());
        for (const QString& step : b.plan)
            EXPECT_TRUE(step.contains("USING INDEX") || step.contains("USING COVERING INDEX") || step.contains("INTEGER PRIMARY KEY"))
                << step.toStdString();
    }

    static QTemporaryDir* tmp_;
    static QString small_, large_;
};

QTemporaryDir* Lookups::tmp_ = nullptr;
QString Lookups::small_, Lookups::large_;

TEST_F(Lookups, LargestTicketNumberReadsOneIndexEntry)
{
    expectLookup([](db::Store& s) { s.largestText(db::tables::rkdj, "入库票号"); });
    expectLookup([](db::Store& s) { s.largestText(db::tables::ckdj, "出库票号"); });
    expectLookup([](db::Store& s) { s.largestText(db::tables::spinfo, "产品编号"); });
}

TEST_F(Lookups, ExactTicketNumberIsASearch)
{
    const QString a = ticketOfLines(small_, 3), b = ticketOfLines(large_, 3);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const Recorded small = record(small_, [&](db::Store& s) { s.select(db::tables::rkdj, Condition::exact("入库票号", a), db::Order::by("入库票号")); });
    const Recorded large = record(large_, [&](db::Store& s) { s.select(db::tables::rkdj, Condition::exact("入库票号", b), db::Order::by("入库票号")); });
    EXPECT_EQ(small.main.fullScanSteps, 0);
    EXPECT_EQ(large.main.fullScanSteps, 0);
    EXPECT_EQ(small.main.vmSteps, large.main.vmSteps);
    ASSERT_FALSE(large.plan.isEmpty());
    EXPECT_TRUE(large.plan.front().startsWith("SEARCH")) << large.plan.front().toStdString();
    // The stock lookup of a ticket line, by exact product code.
    expectLookup([](db::Store& s) { s.findFirst(db::tables::kc, Condition::exact("产品编号", "SP00042")); });
}

TEST_F(Lookups, CursorStepsAndSeeksGoByKey)
{
    expectLookup([](db::Store& s) {
        db::Cursor c(s, db::tables::spinfo);
        c.setOrder("产品编号");
        c.seek("SP00050");
    });
    // The step after a seek: the recorder is cleared in between.
    for (auto table : {db::tables::spinfo, db::tables::rkdj}) {
        const char* tag = table == db::tables::spinfo ? "产品编号" : "入库票号";
        auto stepAfterSeek = [&](const QString& dir) {
            // On a ticket of three lines at both sizes, so that the rows of equal key passed over
            // are the same.
            const QString key = table == db::tables::spinfo ? QStringLiteral("SP00050") : ticketOfLines(dir, 3);
            bench::StatementRecorder rec;
            auto store = db::Store::open(dir);
            db::Cursor c(*store, table);
            c.setOrder(tag);
            EXPECT_TRUE(c.seek(key));
            rec.clear();
            EXPECT_TRUE(c.next());
            EXPECT_EQ(rec.runs().size(), 1u);
            return rec.runs().empty() ? bench::StatementRun{} : rec.runs().front();
        };
        const bench::StatementRun a = stepAfterSeek(small_), b = stepAfterSeek(large_);
        EXPECT_EQ(a.fullScanSteps, 0);
        EXPECT_EQ(b.fullScanSteps, 0);
        EXPECT_EQ(a.vmSteps, b.vmSteps) << std::string(table);
    }
}

TEST_F(Lookups, ALikeSearchIsSeenToWalkEveryRow)
{
    // The counter-check: the same measure tells a walk from a lookup. (The searched fields of a
    // register go by its value dictionary; the vehicle model is not one of them.)
    auto like = [](db::Store& s) { s.select(db::tables::rkdj, Condition::like("车型", "桑塔纳"), db::Order::by("入库票号")).count(); };
    const Recorded a = record(small_, like), b = record(large_, like);
    EXPECT_GE(a.main.fullScanSteps, 999);
    EXPECT_GE(b.main.fullScanSteps, 9999);
    EXPECT_GT(b.main.vmSteps, 5 * a.main.vmSteps);
}

} // namespace

// Writes inside a transaction that the server answers together with the next statement the
// program waits for (a ticket's lines, their value counts, their stock rows): a write that fails
// there is told by that statement, or by the commit at the latest, and nothing of the transaction
// stays; the connection goes on, its statements prepared again where the failure cut them off.

#include "database/engine.h"
#include "database/error.h"
#include "database/schema.h"
#include "database/store.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

namespace {

void addLine(db::Store& s, int i)
{
    db::Row line(db::schema::table(db::tables::rkdj));
    line.set("入库票号", QStringLiteral("2024-03-01rkd%1").arg(i, 4, 10, QChar(u'0')));
    line.set("产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0')));
    line.set("入库日期", QDate(2024, 3, 1));
    s.insert(line);
}

// A write sent ahead that the server refuses: a stock row whose rowid is taken.
void clash(db::Store& s)
{
    db::engine::Statement& st = s.cached(QStringLiteral("INSERT INTO main.tabkc (rowid, 产品编号) VALUES (1, 'SP99999')"));
    db::engine::ReleaseAfter use{st};
    st.execLater();
}

} // namespace

TEST(PipelinedWrites, AFailureIsToldByTheNextAnswerAndNothingOfTheTransactionStays)
{
    testing_support::ServerDatabase server;
    testing_support::makeBooks(server);
    auto store = db::Store::openServer(server.conninfo());
    store->insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP00000")}});

    // Told by the next read, then by the commit; the lines before and after it are gone.
    for (bool byRead : {true, false}) {
        SCOPED_TRACE(byRead);
        try {
            db::Transaction tx(*store);
            addLine(*store, 1);
            clash(*store);
            addLine(*store, 2);
            if (byRead)
                store->count(db::tables::kh);
            tx.commit();
            ADD_FAILURE() << "the refused write was not told";
        } catch (const db::Error& e) {
            EXPECT_NE(e.kind(), db::Error::Kind::Io) << e.message().toStdString();
        }
        EXPECT_EQ(store->count(db::tables::rkdj), 0);
        EXPECT_EQ(store->count(db::tables::kc), 1);
    }

    // A statement new to the connection prepared in the failed pipeline, after the failure, was
    // never prepared: it is prepared again when next used, and everything goes on.
    {
        db::Transaction tx(*store);
        clash(*store);
        db::engine::Statement& fresh = store->cached(QStringLiteral("UPDATE main.tabkc SET 产品名称 = 'x' WHERE rowid < 0"));
        fresh.execLater();
        fresh.release();
        EXPECT_THROW(tx.commit(), db::Error);
    }
    {
        db::Transaction tx(*store);
        addLine(*store, 3);
        db::engine::Statement& fresh = store->cached(QStringLiteral("UPDATE main.tabkc SET 产品名称 = 'x' WHERE rowid < 0"));
        fresh.execLater();
        fresh.release();
        addLine(*store, 4);
        tx.commit();
    }
    EXPECT_EQ(store->count(db::tables::rkdj), 2);

    // Many more writes than one pipeline holds: all of them made, in order.
    {
        db::Transaction tx(*store);
        for (int i = 5; i < 1205; ++i)
            addLine(*store, i);
        tx.commit();
    }
    EXPECT_EQ(store->count(db::tables::rkdj), 1202);
    EXPECT_EQ(store->findFirst(db::tables::rkdj, db::Condition::exact("入库票号", QStringLiteral("2024-03-01rkd1204")))->rowid(), 1202);

    // Outside a transaction a write is made at once, as exec makes it, and told at once.
    EXPECT_THROW(clash(*store), db::Error);
    EXPECT_EQ(store->count(db::tables::kc), 1);
}

// How a read's statements are planned (for their values each time, or once for any): the
// setting goes with the read's next statement, in its round trip, and ends with the read; a
// statement alone, outside a read, is planned as the server chooses.
TEST(PipelinedWrites, HowAReadIsPlannedIsTheReadsAloneAndCostsNoRoundTrip)
{
    using Planning = db::engine::Connection::Planning;
    testing_support::ServerDatabase server;
    std::unique_ptr<db::engine::Connection> c = db::engine::server(server.conninfo());
    // How the connection plans now, and whether it sorts.
    std::unique_ptr<db::engine::Statement> asked =
        c->prepare(QStringLiteral("SELECT current_setting('plan_cache_mode'), current_setting('enable_sort')"));
    auto settings = [&] {
        asked->fewRows();
        EXPECT_TRUE(asked->step());
        std::pair<std::string, std::string> v{std::string(asked->text(0)), std::string(asked->text(1))};
        asked->reset();
        return v;
    };
    using Settings = std::pair<std::string, std::string>;
    EXPECT_EQ(settings(), Settings("auto", "on"));

    c->plan(Planning::OnceForAny); // no read: nothing sent
    EXPECT_EQ(settings(), Settings("auto", "on"));

    struct Case {
        Planning how;
        const char* mode;
        const char* sort;
    };
    for (const Case& k : {Case{Planning::OnceForAny, "force_generic_plan", "on"}, Case{Planning::ForTheirValues, "force_custom_plan", "on"},
                          Case{Planning::WalkingTheOrder, "force_custom_plan", "off"}}) {
        SCOPED_TRACE(k.mode + std::string(" ") + k.sort);
        const qint64 before = db::engine::serverRoundTrips();
        c->beginRead();
        c->plan(k.how);
        EXPECT_EQ(settings(), Settings(k.mode, k.sort));
        EXPECT_EQ(db::engine::serverRoundTrips() - before, 1);
        c->exec(QStringLiteral("COMMIT"));
        EXPECT_EQ(settings(), Settings("auto", "on"));
    }
}

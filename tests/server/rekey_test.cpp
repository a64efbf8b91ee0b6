// Books on a server whose sort keys another version of the stroke order made: a desk with a newer
// one makes every key again (and the registers' least and greatest keys of each value) when no
// other desk has the books open; one with an older version, or with other desks on the books, is
// refused and changes nothing.

#include "database/collation.h"
#include "database/error.h"
#include "database/schema.h"
#include "database/server.h"
#include "database/store.h"
#include "database/ticket.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

namespace {

// Every key the books hold, in a fixed order: the goods', the stock-in lines' and the stock-in
// register's least and greatest keys of each value.
QStringList keysOf(db::server::Connection& pg)
{
    QStringList out;
    for (const char* q : {"SELECT rowid, \"_key_产品编号\" FROM main.tabspinfo ORDER BY rowid",
                          "SELECT rowid, \"_key_入库票号\" FROM main.tabrkdj ORDER BY rowid",
                          "SELECT field || ':' || value, lo || hi FROM main.\"_values_tabrkdj\" ORDER BY field, value COLLATE \"C\""}) {
        db::server::Result r = pg.exec(QString::fromUtf8(q));
        for (int i = 0; i < r.rows(); ++i)
            out << r.text(i, 0) + u'=' + r.text(i, 1);
    }
    return out;
}

QString collationOf(db::server::Connection& pg)
{
    return pg.exec(QStringLiteral("SELECT value FROM main._ardenvo WHERE key = 'collation'")).text(0, 0);
}

} // namespace

TEST(ServerRekey, ANewerStrokeOrderMakesEveryKeyAgainWhenTheDeskIsAlone)
{
    testing_support::ServerDatabase server;
    testing_support::makeBooks(server);
    {
        auto store = db::Store::openServer(server.conninfo());
        for (int i = 1; i <= 5; ++i)
            store->insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0'))}, {"产品名称", QStringLiteral("刹车片")}});
        const auto& in = db::ticket::Kind::of(db::Movement::StockIn);
        for (int t = 0; t < 2; ++t) {
            db::ticket::Owner screen(*store);
            const auto drawn = db::ticket::draw(*store, in, QDate(2024, 3, 1 + t));
            for (int i = 1; i <= 3; ++i) {
                db::Row line(db::schema::table(in.stagingTable));
                line.set("入库票号", drawn->number);
                line.set("产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0')));
                line.set("数量", db::Fixed2::fromUnits(1));
                db::ticket::stage(*store, in, screen, line);
            }
            ASSERT_EQ(db::ticket::save(*store, in, screen, [](const db::ticket::Ask&) { return true; }).written, 3);
        }
    }
    db::server::Connection pg(server.conninfo());
    const QStringList made = keysOf(pg);
    ASSERT_EQ(made.size(), 5 + 6 + 2 + 3 + 5); // goods, lines, the values: two tickets, three products, one of each other field
    // Keys as another version made them.
    auto older = [&] {
        pg.exec(QStringLiteral("UPDATE main._ardenvo SET value = '1.0.0.0' WHERE key = 'collation'"));
        pg.exec(QStringLiteral("UPDATE main.tabspinfo SET \"_key_产品编号\" = '\\x00'::bytea"));
        pg.exec(QStringLiteral("UPDATE main.tabrkdj SET \"_key_入库票号\" = '\\x01'::bytea"));
        pg.exec(QStringLiteral("UPDATE main.\"_values_tabrkdj\" SET lo = '\\x01'::bytea, hi = '\\x01'::bytea"));
    };
    // Another desk has the books open: refused, nothing changed.
    auto desk = db::Store::openServer(server.conninfo());
    older();
    const QStringList stale = keysOf(pg);
    ASSERT_NE(stale, made);
    try {
        db::Store::openServer(server.conninfo());
        ADD_FAILURE() << "the keys were made again with another desk on the books";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::Error::Kind::Busy) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("其他计算机"))) << e.message().toStdString();
    }
    EXPECT_EQ(keysOf(pg), stale);
    EXPECT_EQ(collationOf(pg), QStringLiteral("1.0.0.0"));
    desk.reset();

    // Alone: every key made again, the books marked with this version; they open as ever after.
    {
        auto store = db::Store::openServer(server.conninfo());
        EXPECT_EQ(store->count(db::tables::rkdj), 6);
    }
    EXPECT_EQ(keysOf(pg), made);
    EXPECT_EQ(collationOf(pg), db::Collator::version());

    // Books a newer version keyed: refused, nothing changed.
    pg.exec(QStringLiteral("UPDATE main._ardenvo SET value = '999.0' WHERE key = 'collation'"));
    try {
        db::Store::openServer(server.conninfo());
        ADD_FAILURE() << "an older stroke order opened books a newer one keyed";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::Error::Kind::Schema);
        EXPECT_TRUE(e.message().contains(QStringLiteral("较旧"))) << e.message().toStdString();
    }
    EXPECT_EQ(keysOf(pg), made);
}

// Searches dropped while a server is still sending their lines (a user searching again before the
// last search's set is gathered): the next searches, on the same connections, run as if nothing
// had been stopped.

#include "database/move.h"
#include "database/password.h"
#include "database/resultset.h"
#include "database/schema.h"
#include "database/store.h"
#include "support/pgserver.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using db::Condition;

TEST(DroppedSets, TheNextSearchesRunWhateverWasStopped)
{
    db::password::setCost(db::password::Cost::Minimal);
    // Books with a register long enough that its gathering is still going when the set is dropped.
    QTemporaryDir work;
    const QString dir = QDir(work.path()).filePath(QStringLiteral("database"));
    db::Store::create(dir, {QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret")});
    {
        auto local = db::Store::open(dir);
        db::Transaction tx(*local);
        for (int i = 1; i <= 30000; ++i) {
            db::Row line(db::schema::table(db::tables::rkdj));
            line.set("入库票号", QStringLiteral("2024-03-01rkd%1").arg(i % 9999 + 1, 4, 10, QChar(u'0')));
            line.set("产品编号", QStringLiteral("SP%1").arg(i % 10, 5, 10, QChar(u'0')));
            local->insert(line);
        }
        tx.commit();
    }
    testing_support::ServerDatabase server;
    db::move::toServer(dir, server.conninfo());
    auto store = db::Store::openServer(server.conninfo());
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Both tested through the values that pass (a table of them the search makes on its
        // connection), the first dropped at its first screenful.
        {
            db::ResultSet dropped = store->select(db::tables::rkdj, Condition::like("产品编号", QStringLiteral("SP0000")), db::Order::stored());
            ASSERT_FALSE(dropped.rowsAt(0, 10).empty());
        }
        db::ResultSet next = store->select(db::tables::rkdj, Condition::like("产品编号", QStringLiteral("SP00007")), db::Order::stored());
        EXPECT_EQ(next.count(), 3000);
    }
}

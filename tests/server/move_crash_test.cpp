// A move killed at any moment (SIGKILL) leaves the side moved to as it was or whole: the server's
// database without a table or with every table and row, the data directory absent (and no
// building folder left to matter) or whole and sound.

#include "database/bookscheck.h"
#include "database/move.h"
#include "database/server.h"
#include "database/store.h"
#include "support/pgserver.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

using testing_support::ServerDatabase;
using testing_support::TempData;

namespace {

QString mover()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath("server_mover");
}

bool startMoving(QProcess& p, const QStringList& args)
{
    p.start(mover(), args);
    if (!p.waitForStarted())
        return false;
    while (!p.canReadLine())
        if (!p.waitForReadyRead(10000))
            return false;
    return p.readLine() == "moving\n";
}

// Books big enough for a move to take a while: 20,000 register lines.
void fillLines(db::Store& s)
{
    db::Transaction tx(s);
    for (int i = 0; i < 20000; ++i)
        s.insertNamed(db::tables::ckdj, {{"出库票号", QStringLiteral("2024-03-%1ckd%2").arg(1 + i % 28, 2, 10, QChar(u'0')).arg(i % 997, 4, 10, QChar(u'0'))},
                                         {"产品编号", QStringLiteral("SP%1").arg(i % 300, 5, 10, QChar(u'0'))},
                                         {"产品名称", QStringLiteral("刹车片")}});
    tx.commit();
}

qint64 tablesOn(const ServerDatabase& server)
{
    db::server::Connection c(server.conninfo());
    return c.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname IN ('main', 'infodb', 'public')")).number(0, 0);
}

qint64 linesOn(const ServerDatabase& server)
{
    db::server::Connection c(server.conninfo());
    return c.exec(QStringLiteral("SELECT count(*) FROM main.tabckdj")).number(0, 0);
}

} // namespace

TEST(MoveCrash, AMoveKilledAnywhereLeavesTheOtherSideAsItWasOrWhole)
{
    ASSERT_TRUE(QFile::exists(mover())) << mover().toStdString();
    TempData data;
    fillLines(data.store());
    data.close();
    std::mt19937 rng(20261222);

    // Onto the server: a database of its own each round.
    int killedMoving = 0;
    QElapsedTimer clock;
    qint64 span = 0;
    {
        ServerDatabase timed;
        QProcess p;
        ASSERT_TRUE(startMoving(p, {QStringLiteral("to"), data.dir(), timed.conninfo()}));
        clock.start();
        p.waitForFinished(60000);
        span = std::max<qint64>(clock.nsecsElapsed() / 1000 * 5 / 4, 1000);
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        ASSERT_EQ(linesOn(timed), 20000);
    }
    for (int round = 1; killedMoving < 10 && round <= 30; ++round) {
        SCOPED_TRACE("kill onto the server " + std::to_string(round));
        ServerDatabase server;
        QProcess p;
        ASSERT_TRUE(startMoving(p, {QStringLiteral("to"), data.dir(), server.conninfo()}));
        QThread::usleep(unsigned(rng() % quint64(span)));
        if (p.state() == QProcess::Running)
            ++killedMoving;
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        // The server ends the killed client's transaction: no table, or all of them with every line.
        const qint64 tables = tablesOn(server);
        if (tables > 0)
            EXPECT_EQ(linesOn(server), 20000);
        else
            EXPECT_EQ(tables, 0);
    }
    EXPECT_EQ(killedMoving, 10);

    // Back from the server.
    ServerDatabase source;
    db::move::toServer(data.dir(), source.conninfo());
    int killedBack = 0;
    for (int round = 1; killedBack < 10 && round <= 30; ++round) {
        SCOPED_TRACE("kill back from the server " + std::to_string(round));
        QTemporaryDir home;
        const QString dir = QDir(home.path()).filePath(QStringLiteral("database"));
        QProcess p;
        ASSERT_TRUE(startMoving(p, {QStringLiteral("from"), dir, source.conninfo()}));
        QThread::usleep(unsigned(rng() % quint64(span)));
        if (p.state() == QProcess::Running)
            ++killedBack;
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        if (db::Store::exists(dir)) {
            auto s = db::Store::open(dir);
            EXPECT_EQ(s->count(db::tables::ckdj), 20000);
            const auto report = db::books::run(*s);
            ASSERT_TRUE(report);
            EXPECT_EQ(report->faults(db::books::Check::Files) + report->faults(db::books::Check::Schema), 0);
        } else {
            // Nothing there; a move back now makes the directory whole.
            db::move::fromServer(source.conninfo(), dir);
            EXPECT_EQ(db::Store::open(dir)->count(db::tables::ckdj), 20000);
        }
    }
    EXPECT_EQ(killedBack, 10);
}

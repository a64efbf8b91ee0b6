// The first start killed at random moments while it builds the data directory: every time, the
// next start either finds no data directory, asks again and builds one, or opens a whole one.
// Nothing else is left behind either way.

#include "database/store.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <csignal>

namespace {

QString creator()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath("datadir_creator");
}

QStringList everythingUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Starts the creator and waits until it says it begins building; false if it cannot be started.
bool startCreating(QProcess& p, const QString& dir)
{
    p.start(creator(), {dir});
    if (!p.waitForStarted())
        return false;
    while (!p.canReadLine())
        if (!p.waitForReadyRead(5000))
            return false;
    return p.readLine() == "creating\n";
}

// The time one creation takes on this machine, in microseconds.
int creationTime()
{
    std::vector<qint64> times;
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir home;
        QProcess p;
        EXPECT_TRUE(startCreating(p, QDir(home.path()).filePath("database")));
        QElapsedTimer clock;
        clock.start();
        p.waitForFinished();
        times.push_back(clock.nsecsElapsed() / 1000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    std::sort(times.begin(), times.end());
    return int(std::max<qint64>(times[1], 1000));
}

void expectWhole(db::Store& s, const QString& administrator)
{
    auto admin = s.findFirst(db::tables::purview, {});
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->text("操作员姓名"), administrator);
    EXPECT_EQ(s.count(db::tables::purview), 1);
    EXPECT_EQ(s.count(db::tables::jsfs), 5);
    EXPECT_EQ(s.count(db::tables::bdwdy), 1);
}

TEST(CreationCrash, AKilledFirstStartLeavesNothingOrAWholeDataDirectory)
{
    ASSERT_TRUE(QFile::exists(creator())) << creator().toStdString();
    // Kills fall anywhere from the start of the creation to a little after its usual end.
    const int span = creationTime() * 5 / 4;
    std::mt19937 rng(20261223);
    int killedWhileCreating = 0, foundNone = 0, foundWhole = 0;
    for (int round = 1; killedWhileCreating < 50 && round <= 150; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        QTemporaryDir home;
        const QString dir = QDir(home.path()).filePath("database");
        QProcess p;
        ASSERT_TRUE(startCreating(p, dir));
        QThread::usleep(rng() % unsigned(span));
        if (p.state() == QProcess::Running)
            ++killedWhileCreating;
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();

        // The next start.
        if (db::Store::exists(dir)) {
            ++foundWhole;
            auto s = db::Store::open(dir);
            expectWhole(*s, QStringLiteral("王经理"));
        } else {
            ++foundNone;
            db::Store::create(dir, {QStringLiteral("0002"), QStringLiteral("李会计"), QStringLiteral("secret")});
            auto s = db::Store::open(dir);
            expectWhole(*s, QStringLiteral("李会计"));
        }
        EXPECT_EQ(everythingUnder(home.path()), QStringList({"database", "database/infodb.db", "database/partsdb.db"}));
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GE(killedWhileCreating, 50) << "creation takes about " << span << " µs";
    // The kills fell on both sides of the moment the data directory is put in place.
    EXPECT_GT(foundNone, 0);
    EXPECT_GT(foundWhole, 0);
}

} // namespace

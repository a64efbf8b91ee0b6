/*
 * Starts a child that writes to a data directory, kills it after a random wait and checks what is
 * left. Every round goes on with the same directory, so harm done in one can show in a later one.
 * The engine's own check runs on a separate connection that is closed before the store opens.
 */
#include "killing.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <random>

#include <csignal>

namespace killing {

namespace {

// Reads the first row only: "ok" for a sound file, otherwise the first problem found.
QString integrity(const QString& file)
{
    SQLite::Database conn(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(conn, "PRAGMA integrity_check");
    st.executeStep();
    return QString::fromStdString(st.getColumn(0).getString());
}

} // namespace

int killRepeatedly(const QString& program, const QString& dir, unsigned seed,
                   const std::function<void(db::Store&, int)>& checkBooks)
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(program);
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    std::mt19937 rng(seed);
    int killedWhileRunning = 0;
    for (int round = 1; round <= 50; ++round) {
        QProcess p;
        p.start(path, {dir, QString::number(round)});
        if (!p.waitForStarted()) {
            ADD_FAILURE() << "cannot start " << path.toStdString();
            return killedWhileRunning;
        }
        // Waits 40 to 199 milliseconds; the same seed gives the same waits.
        QThread::msleep(40 + rng() % 160);
        // The child never stops by itself; if it has, say why.
        EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        if (p.state() == QProcess::Running)
            ++killedWhileRunning;
        ::kill(pid_t(p.processId()), SIGKILL);
        // The killed child must be gone, and its file locks with it, before the files are opened.
        p.waitForFinished();

        if (!db::Store::namesServer(dir)) {
            EXPECT_EQ(integrity(QDir(dir).filePath("partsdb.db")), "ok");
            EXPECT_EQ(integrity(QDir(dir).filePath("infodb.db")), "ok");
        }
        // Opened as the program opens it: the check, then the store.
        auto store = db::Store::openAt(dir);
        checkBooks(*store, round);
        if (::testing::Test::HasFailure())
            break;
    }
    return killedWhileRunning;
}

} // namespace killing

// Backup and restore with the books on a server, through the jobs the backup and restore screens
// run: a backup writes the two data files a data directory's backup writes; a restore brings the
// backup's files in, one of them alone leaving the other part of the books as it was, in the one
// transaction that replaces the books on the server; refused while another desk has them open.

#include "database/backup.h"
#include "database/error.h"
#include "database/presence.h"
#include "database/schema.h"
#include "database/store.h"
#include "support/pgserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using db::Condition;
using testing_support::ServerDatabase;

namespace {

void waitFor(const db::CopyJob& job)
{
    while (!job.finished())
        QThread::msleep(10);
    if (auto f = job.failure())
        FAIL() << f->message().toStdString() << " / " << f->detail().toStdString();
}

void restore(db::Store& s, const QString& folder)
{
    db::RestoreJob job(s, folder);
    waitFor(job);
    job.replace();
}

QStringList customers(db::Store& s)
{
    QStringList out;
    for (const db::Row& r : s.rows(db::tables::kh, Condition(), db::Order::by("客户编号")))
        out << r.text("客户编号");
    return out;
}

QString business(db::Store& s)
{
    return s.rows(db::tables::bdwdy).front().text("单位名称");
}

void setBusiness(db::Store& s, const QString& name)
{
    s.update(db::tables::bdwdy, Condition(), {{"单位名称", [name](const db::Row&) { return db::Value(name); }}});
}

} // namespace

TEST(ServerCopies, ABackupIsTheDataFilesAndARestoreBringsTheBooksBackOnTheServer)
{
    ServerDatabase server;
    testing_support::makeBooks(server);
    auto store = db::Store::openServer(server.conninfo());
    store->insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}});
    setBusiness(*store, QStringLiteral("长春汽配"));

    QTemporaryDir folder;
    {
        db::BackupJob job(*store, folder.path());
        waitFor(job);
    }
    for (db::Container c : {db::Container::Parts, db::Container::Info})
        EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath(db::schema::fileName(c)))) << db::schema::fileName(c).toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // The backup opens as a data directory.
    {
        QTemporaryDir copy;
        const QString books = QDir(copy.path()).filePath(QStringLiteral("database"));
        ASSERT_TRUE(QDir().mkpath(books));
        for (db::Container c : {db::Container::Parts, db::Container::Info})
            ASSERT_TRUE(QFile::copy(QDir(folder.path()).filePath(db::schema::fileName(c)), QDir(books).filePath(db::schema::fileName(c))));
        auto local = db::Store::open(books);
        EXPECT_EQ(customers(*local), QStringList({"KH00001"}));
    }

    // Both files: the books on the server as they were backed up, and the store goes on.
    store->insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00002")}});
    setBusiness(*store, QStringLiteral("改了"));
    restore(*store, folder.path());
    EXPECT_EQ(customers(*store), QStringList({"KH00001"}));
    EXPECT_EQ(business(*store), QStringLiteral("长春汽配"));
    store->insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00003")}});
    EXPECT_EQ(customers(*store), QStringList({"KH00001", "KH00003"}));

    // One file alone: that part of the books comes back, the other stays as it is.
    setBusiness(*store, QStringLiteral("又改了"));
    ASSERT_TRUE(QFile::remove(QDir(folder.path()).filePath(db::schema::fileName(db::Container::Parts))));
    restore(*store, folder.path());
    EXPECT_EQ(business(*store), QStringLiteral("长春汽配"));
    EXPECT_EQ(customers(*store), QStringList({"KH00001", "KH00003"}));

    // Another desk on the books: refused, nothing changed.
    auto other = db::Store::openServer(server.conninfo());
    try {
        db::RestoreJob::checkFolder(*store, folder.path());
        ADD_FAILURE() << "a restore under another desk's feet";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::Error::Kind::Busy);
        EXPECT_TRUE(e.message().contains(QStringLiteral("另一处的本程序"))) << e.message().toStdString();
    }
    EXPECT_EQ(customers(*other), QStringList({"KH00001", "KH00003"}));
}

TEST(ServerDesks, OnlyDesksOnTheSameBooksCountAsOthersRunning)
{
    // Two shops' books on one server, in databases of their own.
    ServerDatabase mine, theirs;
    for (const ServerDatabase* books : {&mine, &theirs})
        testing_support::makeBooks(*books);
    auto desk = db::Store::openServer(mine.conninfo());
    auto elsewhere = db::Store::openServer(theirs.conninfo());
    EXPECT_FALSE(desk->presence().othersRunning());
    EXPECT_FALSE(elsewhere->presence().othersRunning());
    auto second = db::Store::openServer(mine.conninfo());
    EXPECT_TRUE(desk->presence().othersRunning());
    EXPECT_FALSE(elsewhere->presence().othersRunning());
}

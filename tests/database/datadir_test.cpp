// Creating a fresh data directory, and refusing a damaged one without touching it.

#include "database/cursor.h"
#include "database/password.h"
#include "database/store.h"
#include "support/tempdir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <functional>

using testing_support::TempData;

namespace {

QString partsFile(const QString& dir) { return QDir(dir).filePath("partsdb.db"); }
QString infoFile(const QString& dir) { return QDir(dir).filePath("infodb.db"); }

// The name and content of every file in a folder.
std::map<QString, QByteArray> snapshotOf(const QString& dir)
{
    std::map<QString, QByteArray> out;
    for (const QString& f : QDir(dir).entryList(QDir::Files)) {
        QFile file(QDir(dir).filePath(f));
        file.open(QIODevice::ReadOnly);
        out[f] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

TEST(DataDirectory, FreshOneHoldsTheRowsThatComeWithTheData)
{
    TempData d;
    db::Store& s = d.store();
    for (auto& t : db::schema::tables()) {
        qint64 expected = t.name == db::tables::purview ? 1 : t.name == db::tables::jsfs ? 5 : t.name == db::tables::bdwdy ? 1 : 0;
        EXPECT_EQ(s.count(t.name), expected) << std::string(t.name);
    }
    auto admin = s.findFirst(db::tables::purview, {});
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->text("操作员编号"), "0001");
    EXPECT_EQ(admin->text("操作员姓名"), "admin");
    EXPECT_EQ(admin->text("权限级别"), "1");
    for (auto f : db::schema::rightFields())
        EXPECT_TRUE(admin->logical(f)) << std::string(f);
    // Only a hash of the password is kept.
    EXPECT_NE(admin->text("密码"), "secret");
    EXPECT_TRUE(db::password::verify(admin->text("密码"), "secret"));
    // One file per container, nothing else left behind once closed.
    d.close();
    EXPECT_EQ(QDir(d.dir()).entryList(QDir::Files), QStringList({"infodb.db", "partsdb.db"}));
}

TEST(DataDirectory, CreationRefusesAnExistingDirectoryAndEmptyAdministrator)
{
    TempData d;
    EXPECT_THROW(db::Store::create(d.dir(), {"0002", "x", "y"}), db::Error);
    QTemporaryDir tmp;
    const QString fresh = QDir(tmp.path()).filePath("database");
    EXPECT_THROW(db::Store::create(fresh, {"0001", " ", "pw"}), db::Error);
    EXPECT_THROW(db::Store::create(fresh, {"0001", "admin", ""}), db::Error);
    EXPECT_FALSE(db::Store::exists(fresh));
}

TEST(DataDirectory, ABackupFolderWithOnlyOneFileIsStillRecognised)
{
    TempData d;
    d.close();
    QFile::remove(infoFile(d.dir()));
    EXPECT_TRUE(db::Store::exists(d.dir()));
}

// A program stopped without closing leaves its last commits in the write-ahead log beside the
// file; the data directory is whole with it, and opening it keeps them.
TEST(DataDirectory, CommitsStillInTheLogOfAStoppedProgramAreKept)
{
    TempData d;
    d.store().checkpoint();
    d.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}});
    // Copy the files while the store is open, as a kill would leave them.
    QTemporaryDir copy;
    for (const QString& f : QDir(d.dir()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(d.dir()).filePath(f), QDir(copy.path()).filePath(f)));
    ASSERT_TRUE(QFile::exists(QDir(copy.path()).filePath("partsdb.db-wal")));
    auto reopened = db::Store::open(copy.path());
    EXPECT_EQ(reopened->count(db::tables::kh), 1);
}

struct Damage {
    const char* name;
    std::function<void(const QString& dir)> apply;
    const char* mentions; // a part of the message naming what is wrong
};

class DamagedDirectory : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedDirectory, IsRefusedWithAMessageAndLeftUntouched)
{
    const Damage& damage = GetParam();
    TempData d;
    d.close();
    damage.apply(d.dir());
    const auto before = snapshotOf(d.dir());
    try {
        db::Store::open(d.dir());
        FAIL() << "opened a damaged data directory";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(damage.mentions))) << e.message().toStdString();
    }
    EXPECT_EQ(snapshotOf(d.dir()), before);
}

void withConnection(const QString& file, const char* sqlText)
{
    SQLite::Database conn(file.toStdString(), SQLite::OPEN_READWRITE);
    conn.exec(sqlText);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedDirectory,
    ::testing::Values(
        Damage{"missing parts file", [](const QString& dir) { QFile::remove(partsFile(dir)); }, "partsdb.db"},
        Damage{"missing info file", [](const QString& dir) { QFile::remove(infoFile(dir)); }, "infodb.db"},
        Damage{"garbage file",
               [](const QString& dir) {
                   QFile f(partsFile(dir));
                   f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                   f.write(QByteArray(8192, 'x'));
               },
               "partsdb.db"},
        Damage{"empty file",
               [](const QString& dir) {
                   QFile f(infoFile(dir));
                   f.open(QIODevice::WriteOnly | QIODevice::Truncate);
               },
               "infodb.db"},
        Damage{"missing table", [](const QString& dir) { withConnection(partsFile(dir), "DROP TABLE tabkc"); }, "tabkc"},
        Damage{"missing field",
               [](const QString& dir) { withConnection(partsFile(dir), "ALTER TABLE tabkh DROP COLUMN 邮箱网址"); },
               "邮箱网址"},
        Damage{"field of another kind",
               [](const QString& dir) {
                   withConnection(infoFile(dir), "DROP TABLE tabbdwdy; CREATE TABLE tabbdwdy (单位名称 INTEGER, 电话 TEXT, 传真 TEXT, "
                                                 "地址 TEXT, 电子邮件 TEXT, 网址 TEXT, 邮政编码 TEXT, 财务主管 TEXT)");
               },
               "单位名称"},
        Damage{"missing index",
               [](const QString& dir) { withConnection(partsFile(dir), "DROP INDEX \"tabspinfo by 产品编号\""); },
               "tabspinfo"},
        Damage{"somebody else's database",
               [](const QString& dir) {
                   QFile::remove(partsFile(dir));
                   SQLite::Database other(partsFile(dir).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                   other.exec("CREATE TABLE notes (text TEXT)");
               },
               "partsdb.db"}),
    [](const auto& info) { return "damage" + std::to_string(info.index); });

} // namespace

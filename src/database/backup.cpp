#include "database/backup.h"

#include "database/move.h"

#include "database/collation.h"
#include "database/comparison.h"
#include "database/datadir.h"
#include "database/presence.h"
#include "database/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

// ---- the job and its thread ----

CopyJob::~CopyJob()
{
    stop();
}

void CopyJob::start(std::function<void()> work)
{
    thread_ = std::thread([this, work = std::move(work)] {
        try {
            work();
        } catch (const Error& e) {
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = e;
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = Error(Error::Kind::Other, QStringLiteral("数据未能复制。"), QString::fromUtf8(e.what()));
        }
        finished_.store(true);
    });
}

void CopyJob::stop()
{
    cancelled_.store(true);
    if (thread_.joinable())
        thread_.join();
}

void CopyJob::cancel()
{
    stop();
}

std::optional<Error> CopyJob::failure() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

namespace {

// ---- files ----

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString fileOf(const QString& folder, Container c)
{
    return QDir(folder).filePath(schema::fileName(c));
}

// The engine's files beside a data file: its log, its log's index, a rollback journal.
const char* const kBeside[] = {"-wal", "-shm", "-journal"};

// A copy that failed, by what failed; each job says it in its own words.
struct Failed {
    enum What { Full, Write, Read, Cancelled } what;
    QString detail;
};

[[noreturn]] void failedErrno(int err, const QString& path)
{
    const QString detail = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    throw Failed{err == ENOSPC || err == EDQUOT ? Failed::Full : Failed::Write, detail};
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Makes what was written to a file, or the names in a folder, survive a power cut.
void syncPath(const QString& path)
{
    Descriptor d{::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC)};
    if (d.fd < 0 || ::fsync(d.fd) != 0)
        failedErrno(errno, path);
}

// The same folder, however it is written (a link, a second name).
bool sameFolder(const QString& a, const QString& b)
{
    struct stat sa, sb;
    if (::stat(encoded(a).constData(), &sa) != 0 || ::stat(encoded(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A running program keeps an index file beside the log of a file it has open.
std::optional<Container> openElsewhere(const QString& folder)
{
    for (Container c : {Container::Parts, Container::Info})
        if (QFileInfo::exists(fileOf(folder, c) + QStringLiteral("-shm")))
            return c;
    return std::nullopt;
}

void removeWithBeside(const QString& path)
{
    QFile::remove(path);
    for (const char* s : kBeside)
        QFile::remove(path + QLatin1String(s));
}

// ---- copying pages ----

Failed::What whatFailed(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return Failed::Full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Failed::Read;
    default:
        break;
    }
    switch (code) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
        return Failed::Read;
    default:
        return Failed::Write;
    }
}

constexpr int kPagesPerStep = 256; // 1 MB of 4 KB pages: a step takes a few milliseconds

// Copies the whole main database of `from` into a new file `to`, made owner-only, a step of pages
// at a time; `done(copied, total)` after each step. The copy is written to disk.
void copyPages(sqlite3* from, const QString& to, const std::atomic<bool>& cancelled,
               const std::function<void(int, int)>& done)
{
    {
        Descriptor d{::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
        if (d.fd < 0)
            failedErrno(errno, to);
    }
    sqlite3* dst = nullptr;
    struct Close {
        sqlite3*& h;
        ~Close() { sqlite3_close(h); }
    } closeDst{dst};
    if (sqlite3_open_v2(encoded(to).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw Failed{Failed::Write, to + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(dst))};
    // A new file that nobody reads until it is whole needs no journal of its own.
    sqlite3_exec(dst, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", from, "main");
    if (!b)
        throw Failed{whatFailed(sqlite3_extended_errcode(dst)), to + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(dst))};
    int rc = SQLITE_OK;
    for (int busy = 0;;) {
        if (cancelled.load()) {
            sqlite3_backup_finish(b);
            throw Failed{Failed::Cancelled, {}};
        }
        rc = sqlite3_backup_step(b, kPagesPerStep);
        done(sqlite3_backup_pagecount(b) - sqlite3_backup_remaining(b), sqlite3_backup_pagecount(b));
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_OK)
            continue;
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busy < 1000) {
            QThread::msleep(5);
            continue;
        }
        break;
    }
    const int code = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(dst);
    const QString message = QString::fromUtf8(sqlite3_errmsg(dst));
    const int finish = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw Failed{whatFailed(code ? code : rc), to + QStringLiteral(": ") + message};
    if (finish != SQLITE_OK)
        throw Failed{whatFailed(sqlite3_extended_errcode(dst)), to + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(dst))};
    if (sqlite3_close(dst) != SQLITE_OK)
        throw Failed{Failed::Write, to};
    dst = nullptr;
    syncPath(to);
}

int pageCount(SQLite::Database& conn)
{
    return conn.execAndGet("PRAGMA page_count").getInt();
}

// A backup stopped (killed, the power gone) while its two new files took the place of the earlier
// ones left the earlier ones aside as "<file>.old" and the new ones whole (both were copied and
// written to the disk before the first was moved), each in its place or still "<file>.part": the
// new pair is put in place, so that the folder holds one backup of one moment again. False where
// that cannot be done (the folder cannot be written, a new file gone).
bool finishStoppedBackup(const QString& folder)
{
    const QString old = QStringLiteral(".old");
    bool stopped = false;
    for (Container c : {Container::Parts, Container::Info})
        stopped = stopped || QFileInfo::exists(fileOf(folder, c) + old);
    if (!stopped)
        return true;
    for (Container c : {Container::Parts, Container::Info}) {
        const QString final = fileOf(folder, c);
        const QString part = final + QStringLiteral(".part");
        if (QFileInfo::exists(part) && ::rename(encoded(part).constData(), encoded(final).constData()) != 0)
            return false;
        if (QFileInfo::exists(final + old) && !QFileInfo(final).isFile())
            return false;
    }
    syncPath(folder);
    for (Container c : {Container::Parts, Container::Info})
        if (QFileInfo::exists(fileOf(folder, c) + old) && !QFile::remove(fileOf(folder, c) + old))
            return false;
    return true;
}

} // namespace

// ---- backup ----

BackupJob::BackupJob(Store& store, const QString& folder)
    : dir_(store.onServer() ? QString() : QFileInfo(store.directory()).absoluteFilePath()), server_(store.server()),
      folder_(QFileInfo(folder).absoluteFilePath())
{
    if (folder.isEmpty() || !QFileInfo(folder_).isDir())
        throw Error(Error::Kind::Missing, QStringLiteral("此路径不存在！"));
    if (!dir_.isEmpty() && sameFolder(folder_, dir_))
        throw Error(Error::Kind::Other, QStringLiteral("备份路径 %1 就是数据目录本身，不能备份到这里。请另选一个文件夹。").arg(native(folder_)));
    if (auto c = openElsewhere(folder_))
        throw Error(Error::Kind::Other, QStringLiteral("文件夹 %1 中的数据文件 %2 正被一个运行中的程序使用，不能备份到这里。请另选一个文件夹。")
                                            .arg(native(folder_), schema::fileName(*c)));
    start([this] { run(); });
}

BackupJob::~BackupJob()
{
    stop();
}

void BackupJob::run()
{
    if (!server_.isEmpty()) {
        // The server's books as they stand at one moment, into the same two files; told in the
        // words of a backup, which name the folder the user chose.
        setProgress(0.05);
        const QString folder = native(folder_);
        try {
            move::backupFromServer(server_, folder_);
        } catch (const Error& e) {
            switch (e.kind()) {
            case Error::Kind::DiskFull:
                throw Error(e.kind(), QStringLiteral("磁盘已满，备份没有完成。文件夹 %1 中原有的文件没有改动。").arg(folder), e.message() + u' ' + e.detail());
            case Error::Kind::Io:
            case Error::Kind::Missing:
                if (!e.message().contains(QStringLiteral("服务器")))
                    throw Error(Error::Kind::Io,
                                QStringLiteral("无法在文件夹 %1 中写入备份文件（文件夹也许是只读的），备份没有完成。文件夹中原有的文件没有改动。").arg(folder),
                                e.message() + u' ' + e.detail());
                throw;
            default: throw;
            }
        }
        setProgress(1);
        return;
    }
    struct Part {
        Container c;
        std::unique_ptr<SQLite::Database> from;
        QString passing; // the copy's name until both are whole
        int pages = 0;
    };
    std::vector<Part> parts;
    QStringList passing;
    auto removePassing = [&] {
        parts.clear(); // the snapshots' connections first
        for (const QString& p : passing)
            removeWithBeside(p);
    };
    try {
        // Both snapshots first, one right after the other; each read transaction stays open until
        // its file is copied, and the copy reads the file as it stood when it began.
        for (Container c : {Container::Parts, Container::Info}) {
            Part p{c, nullptr, fileOf(folder_, c) + QStringLiteral(".part"), 0};
            try {
                p.from = std::make_unique<SQLite::Database>(encoded(fileOf(dir_, c)).toStdString(),
                                                            SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX, Store::kLockWaitMs);
                p.from->exec("BEGIN");
                p.from->execAndGet("SELECT count(*) FROM sqlite_master");
                p.pages = pageCount(*p.from);
            } catch (const SQLite::Exception& e) {
                throw Failed{Failed::Read, fileOf(dir_, c) + QStringLiteral(": ") + QString::fromUtf8(e.what())};
            }
            passing << p.passing;
            parts.push_back(std::move(p));
        }
        double total = 0;
        for (auto& p : parts)
            total += std::max(1, p.pages);
        double before = 0;
        // A backup stopped between its files is finished before its new copies could be taken
        // for this one's.
        if (!finishStoppedBackup(folder_))
            throw Failed{Failed::Write, folder_};
        for (auto& p : parts) {
            removeWithBeside(p.passing); // what a stopped backup left
            copyPages(p.from->getHandle(), p.passing, cancelledFlag(), [&](int copied, int) { setProgress((before + copied) / total); });
            before += std::max(1, p.pages);
            p.from->exec("COMMIT");
            p.from.reset();
        }
        // Both whole: they take the place of the earlier backup. A log or index beside that one
        // would be taken for the new file's.
        for (auto& p : parts) {
            const QString final = fileOf(folder_, p.c);
            for (const char* s : kBeside)
                if (QFileInfo::exists(final + QLatin1String(s)) && !QFile::remove(final + QLatin1String(s)))
                    throw Failed{Failed::Write, final + QLatin1String(s)};
        }
        // The earlier backup's files step aside first, both of them, and come back on any failure
        // (one of them locked or read-only): the folder holds the earlier pair or the new one,
        // never a new file beside an old one.
        struct Placed {
            QString final;
            QString old; // empty: there was no earlier file
            bool in = false;
        };
        std::vector<Placed> placed;
        auto putBack = [&] {
            for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
                if (!it->old.isEmpty())
                    ::rename(encoded(it->old).constData(), encoded(it->final).constData());
                else if (it->in)
                    QFile::remove(it->final);
            }
        };
        try {
            for (auto& p : parts) {
                Placed x{fileOf(folder_, p.c), {}, false};
                if (QFileInfo(x.final).isDir()) // nothing a backup may move aside
                    throw Failed{Failed::Write, x.final};
                if (QFileInfo::exists(x.final)) {
                    const QString old = x.final + QStringLiteral(".old");
                    QFile::remove(old);
                    if (::rename(encoded(x.final).constData(), encoded(old).constData()) != 0)
                        failedErrno(errno, x.final);
                    x.old = old;
                }
                placed.push_back(x);
            }
            for (size_t i = 0; i < parts.size(); ++i) {
                if (::rename(encoded(parts[i].passing).constData(), encoded(placed[i].final).constData()) != 0)
                    failedErrno(errno, placed[i].final);
                placed[i].in = true;
            }
        } catch (...) {
            putBack();
            throw;
        }
        // (Also an earlier file left aside by a backup that was stopped between the two steps.)
        for (const Placed& x : placed)
            QFile::remove(x.final + QStringLiteral(".old"));
        syncPath(folder_);
        setProgress(1);
    } catch (const Failed& f) {
        removePassing();
        const QString folder = native(folder_);
        switch (f.what) {
        case Failed::Full:
            throw Error(Error::Kind::DiskFull, QStringLiteral("磁盘已满，备份没有完成。文件夹 %1 中原有的文件没有改动。").arg(folder), f.detail);
        case Failed::Write:
            throw Error(Error::Kind::Io,
                        QStringLiteral("无法在文件夹 %1 中写入备份文件（文件夹也许是只读的），备份没有完成。文件夹中原有的文件没有改动。").arg(folder),
                        f.detail);
        case Failed::Read:
            throw Error(Error::Kind::Io, QStringLiteral("数据文件无法读取，备份没有完成。文件夹 %1 中原有的文件没有改动。").arg(folder), f.detail);
        case Failed::Cancelled:
            throw Error(Error::Kind::Other, QString::fromLatin1(kCancelled));
        }
    } catch (...) {
        removePassing();
        throw;
    }
}

// ---- restore ----

namespace {

const char* const kStaging = ".restoring";
// In the staging folder while its copies replace the files: which way the replacement is going
// ("forward": the copies over the files; "back": the files kept aside over the copies), so that
// one stopped between two files is finished the same way at the next open.
const char* const kDirection = "direction";

// Writes the direction whole or not at all: a new file synced, then renamed over the old.
void writeDirection(const QString& stage, const char* way)
{
    const QString marker = QDir(stage).filePath(QLatin1String(kDirection));
    const QString fresh = marker + QStringLiteral(".new");
    {
        Descriptor d{::open(encoded(fresh).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
        const size_t n = std::strlen(way);
        if (d.fd < 0 || ::write(d.fd, way, n) != ssize_t(n) || ::fsync(d.fd) != 0)
            failedErrno(errno, fresh);
    }
    if (::rename(encoded(fresh).constData(), encoded(marker).constData()) != 0)
        failedErrno(errno, marker);
    syncPath(stage);
}

void step(int n)
{
    if (restore_steps::after)
        restore_steps::after(n);
}

QString notRestored()
{
    return QStringLiteral("数据没有恢复，原有数据没有改动。");
}

// A check of the copy names the copy; the user knows the file in the backup folder.
Error aboutSource(const Error& e, const QString& copy, const QString& source)
{
    QString m = e.message();
    m.replace(native(copy), native(source));
    return Error(e.kind(), m + QStringLiteral("\n\n") + notRestored(), e.detail());
}

// The engine calls back every so many steps of its program while it checks a file.
constexpr int kStepsPerCall = 10000;
// About how many pages a check reads per call back, measured on a decade of data.
constexpr double kPagesPerCall = 6.0;

struct CheckProgress {
    const std::atomic<bool>* cancelled;
    std::function<void(double pages)> report;
    double calls = 0;
};

int onCheckStep(void* p)
{
    auto* c = static_cast<CheckProgress*>(p);
    c->calls += 1;
    c->report(c->calls * kPagesPerCall);
    return c->cancelled->load() ? 1 : 0;
}

// Every page of the copy: the structure of each table and index, each record, each field's type.
void quickCheck(const QString& copy, const QString& source, const std::atomic<bool>& cancelled,
                const std::function<void(double)>& report)
{
    QStringList found;
    try {
        auto conn = datadir::openChecked(copy);
        CheckProgress progress{&cancelled, report};
        sqlite3_progress_handler(conn->getHandle(), kStepsPerCall, onCheckStep, &progress);
        SQLite::Statement st(*conn, "PRAGMA quick_check(5)");
        while (st.executeStep())
            found << QString::fromUtf8(st.getColumn(0).getText());
    } catch (const SQLite::Exception& e) {
        if ((e.getErrorCode() & 0xff) == SQLITE_INTERRUPT)
            throw Failed{Failed::Cancelled, {}};
        found << QString::fromUtf8(e.what());
    }
    if (found != QStringList{QStringLiteral("ok")})
        throw Error(Error::Kind::Corrupt,
                    QStringLiteral("备份的数据文件 %1 已损坏：它没有通过检查。\n\n").arg(native(source)) + notRestored(),
                    found.join(u'\n'));
}

// The copy becomes a file of this data directory: a new identity counter, so that no log of the
// file it replaces is ever taken for its own, and sort keys of the collation rules in use.
void makeOwn(const QString& copy)
{
    try {
        SQLite::Database conn(encoded(copy).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        Collator collator;
        compare::registerOn(conn.getHandle(), &collator);
        conn.exec("PRAGMA synchronous=FULL");
        conn.exec("PRAGMA schema_version=" + std::to_string(1 + QRandomGenerator::system()->bounded(0x7ffffffe)));
        datadir::refreshSortKeys(conn);
    } catch (const SQLite::Exception& e) {
        throw Failed{whatFailed(e.getExtendedErrorCode()), copy + QStringLiteral(": ") + QString::fromUtf8(e.what())};
    }
    // Closed cleanly, the copy has no log or index beside it.
    for (const char* s : kBeside)
        if (QFileInfo::exists(copy + QLatin1String(s)))
            throw Failed{Failed::Write, copy + QLatin1String(s)};
    syncPath(copy);
}

} // namespace

namespace {

// Another copy of the program is on the books: a restore waits for it to end.
Error othersOnTheBooks(Store& store, const QString& dir)
{
    if (store.onServer())
        return Error(Error::Kind::Busy, QStringLiteral("另一处的本程序正在使用服务器上的账本。请先在各处退出本程序，再恢复数据。"));
    return Error(Error::Kind::Busy, QStringLiteral("另一个程序正在使用数据目录 %1。请先退出它，再恢复数据。").arg(native(dir)));
}

} // namespace

void RestoreJob::checkFolder(Store& store, const QString& folder)
{
    const QString dir = store.onServer() ? QString() : QFileInfo(store.directory()).absoluteFilePath();
    const QString from = QFileInfo(folder).absoluteFilePath();
    if (folder.isEmpty() || !QFileInfo(from).isDir())
        throw Error(Error::Kind::Missing, QStringLiteral("此路径不存在！"));
    if (!dir.isEmpty() && sameFolder(from, dir))
        throw Error(Error::Kind::Other, QStringLiteral("备份数据的路径 %1 就是数据目录本身，不能从这里恢复。").arg(native(from)));
    bool any = false;
    for (Container c : {Container::Parts, Container::Info})
        any = any || QFileInfo(fileOf(from, c)).isFile();
    if (!any)
        throw Error(Error::Kind::Other, QStringLiteral("文件夹 %1 中没有备份的数据文件（%2 或 %3），数据没有恢复。")
                                            .arg(native(from), schema::fileName(Container::Parts), schema::fileName(Container::Info)));
    if (auto c = openElsewhere(from))
        throw Error(Error::Kind::Other, QStringLiteral("文件夹 %1 中的数据文件 %2 正被一个运行中的程序使用，不能从这里恢复。")
                                            .arg(native(from), schema::fileName(*c)));
    // A backup stopped while its files took the place of the earlier ones is finished first; where
    // it cannot be, the folder holds no pair of one moment.
    if (!finishStoppedBackup(from))
        throw Error(Error::Kind::Other, QStringLiteral("文件夹 %1 中的备份没有完成（备份时程序被中断），不能从这里恢复。请重新备份后再恢复。")
                                            .arg(native(from)));
    if (store.presence().othersRunning())
        throw othersOnTheBooks(store, dir);
}

RestoreJob::RestoreJob(Store& store, const QString& folder)
    : store_(store), dir_(QFileInfo(store.directory()).absoluteFilePath()), folder_(QFileInfo(folder).absoluteFilePath())
{
    checkFolder(store, folder);
    if (store.onServer()) {
        // The copies are checked in a folder of the job's own, as they would be in a data directory.
        work_ = std::make_unique<QTemporaryDir>();
        if (!work_->isValid())
            throw Error(Error::Kind::Io, QStringLiteral("建立临时文件夹失败，数据没有恢复。"), work_->errorString());
        dir_ = work_->path();
    }
    for (Container c : {Container::Parts, Container::Info})
        if (QFileInfo(fileOf(folder_, c)).isFile())
            containers_.push_back(c);
    start([this] { run(); });
}

RestoreJob::~RestoreJob()
{
    stop();
    // The copies, or after the replacement the old files.
    QDir(staging()).removeRecursively();
}

void RestoreJob::replaceOnServer()
{
    // The books put together as a data directory (a file the backup does not hold as the server
    // has it), then moved onto the server in the one transaction that drops the books there.
    const QString books = QDir(dir_).filePath(QStringLiteral("database"));
    try {
        store_.withBooksReplaced([&] {
            if (containers_.size() < 2)
                move::fromServer(store_.server(), books);
            else if (!QDir().mkpath(books))
                throw Error(Error::Kind::Io, QStringLiteral("建立临时文件夹失败。"), books);
            for (Container c : containers_) {
                QFile::remove(fileOf(books, c));
                if (::rename(encoded(fileOf(staging(), c)).constData(), encoded(fileOf(books, c)).constData()) != 0)
                    throw Error(Error::Kind::Io, QStringLiteral("数据文件未能替换。"), fileOf(books, c));
            }
            datadir::check(books);
            move::toServer(books, store_.server(), move::Onto::Replacing);
        });
    } catch (const Error& e) {
        throw Error(e.kind(), e.message() + QStringLiteral("\n\n") + notRestored(), e.detail());
    }
}

QString RestoreJob::staging() const
{
    return QDir(dir_).filePath(QLatin1String(kStaging));
}

void RestoreJob::run()
{
    const QString stage = staging();
    try {
        // What a stopped restore left.
        QDir(stage).removeRecursively();
        if (::mkdir(encoded(stage).constData(), 0700) != 0)
            failedErrno(errno, stage);
        // Each file where it stands first, as the start-up check reads it (without writing a byte):
        // a file that is not this program's, or a log that is not its own, stops the whole restore
        // before anything is copied.
        std::vector<int> pages;
        double total = 0;
        for (Container c : containers_) {
            const QString source = fileOf(folder_, c);
            try {
                datadir::checkFile(source, c);
                pages.push_back(std::max(1, pageCount(*datadir::openChecked(source))));
            } catch (const Error& e) {
                throw Error(e.kind(), e.message() + QStringLiteral("\n\n") + notRestored(), e.detail());
            } catch (const SQLite::Exception& e) {
                throw Error(Error::Kind::Corrupt, QStringLiteral("备份的数据文件 %1 已损坏。\n\n").arg(native(source)) + notRestored(),
                            QString::fromUtf8(e.what()));
            }
            total += 2.0 * pages.back();
        }
        double before = 0;
        for (size_t i = 0; i < containers_.size(); ++i) {
            const Container c = containers_[i];
            const QString source = fileOf(folder_, c);
            const QString copy = fileOf(stage, c);
            try {
                auto from = datadir::openChecked(source);
                copyPages(from->getHandle(), copy, cancelledFlag(), [&](int n, int) { setProgress((before + n) / total); });
            } catch (const SQLite::Exception& e) {
                throw Failed{Failed::Read, source + QStringLiteral(": ") + QString::fromUtf8(e.what())};
            }
            before += pages[i];
            // The copy is what comes in: it is checked again, every page of it.
            try {
                datadir::checkFile(copy, c);
            } catch (const Error& e) {
                throw aboutSource(e, copy, source);
            }
            quickCheck(copy, source, cancelledFlag(),
                       [&](double n) { setProgress((before + std::min(n, 0.99 * pages[i])) / total); });
            before += pages[i];
            makeOwn(copy);
        }
        syncPath(stage);
        setProgress(1);
    } catch (const Failed& f) {
        QDir(stage).removeRecursively();
        switch (f.what) {
        case Failed::Full:
            throw Error(Error::Kind::DiskFull, QStringLiteral("磁盘已满，备份的数据文件无法复制到数据目录中。") + notRestored(), f.detail);
        case Failed::Write:
            throw Error(Error::Kind::Io, QStringLiteral("备份的数据文件无法复制到数据目录 %1 中。").arg(native(dir_)) + notRestored(), f.detail);
        case Failed::Read:
            throw Error(Error::Kind::Io, QStringLiteral("文件夹 %1 中备份的数据文件无法读取。").arg(native(folder_)) + notRestored(), f.detail);
        case Failed::Cancelled:
            throw Error(Error::Kind::Other, QString::fromLatin1(kCancelled));
        }
    } catch (...) {
        QDir(stage).removeRecursively();
        throw;
    }
}

void RestoreJob::replace()
{
    if (!finished() || failure() || replaced_)
        throw std::logic_error("replace without checked copies");
    if (store_.presence().othersRunning()) {
        const Error e = othersOnTheBooks(store_, dir_);
        throw Error(e.kind(), e.message() + notRestored());
    }
    if (store_.onServer()) {
        replaceOnServer();
        replaced_ = true;
        return;
    }
    const QString stage = staging();
    store_.withFilesClosed([&] {
        // Closed by its last connection, each file stands alone: a log or index still beside it
        // belongs to a program that opened it meanwhile.
        for (Container c : containers_)
            for (const char* s : {"-wal", "-shm"})
                if (QFileInfo::exists(fileOf(dir_, c) + QLatin1String(s)))
                    throw Error(Error::Kind::Busy, QStringLiteral("另一个程序正在使用数据目录 %1。请先退出它，再恢复数据。").arg(native(dir_))
                                                       + notRestored());
        // Each copy is renamed over its file, the old file kept under a second name until the new
        // ones have passed the start-up check where they stand.
        std::vector<Container> done;
        auto undo = [&] {
            try {
                writeDirection(stage, "back");
            } catch (const Failed&) {
            }
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                ::rename(encoded(fileOf(stage, *it) + QStringLiteral(".old")).constData(), encoded(fileOf(dir_, *it)).constData());
            try {
                syncPath(dir_);
            } catch (const Failed&) {
            }
        };
        try {
            // From here on a stopped replacement is finished at the next open.
            writeDirection(stage, "forward");
            step(0);
            for (Container c : containers_) {
                const QString live = fileOf(dir_, c);
                const QString old = fileOf(stage, c) + QStringLiteral(".old");
                QFile::remove(old);
                if (::link(encoded(live).constData(), encoded(old).constData()) != 0)
                    failedErrno(errno, old);
                step(int(2 * done.size() + 1));
                if (::rename(encoded(fileOf(stage, c)).constData(), encoded(live).constData()) != 0) {
                    const int err = errno;
                    QFile::remove(old);
                    failedErrno(err, live);
                }
                done.push_back(c);
                step(int(2 * done.size()));
            }
            syncPath(dir_);
            datadir::check(dir_);
            step(int(2 * done.size() + 1));
        } catch (const Failed& f) {
            undo();
            throw Error(Error::Kind::Io, QStringLiteral("数据文件未能替换。") + notRestored(), f.detail);
        } catch (const Error& e) {
            undo();
            throw Error(e.kind(), e.message() + QStringLiteral("\n\n") + notRestored(), e.detail());
        }
    });
    replaced_ = true;
}

void finishInterruptedRestore(const QString& dir)
{
    const QString stage = QDir(dir).filePath(QLatin1String(kStaging));
    QFile marker(QDir(stage).filePath(QLatin1String(kDirection)));
    if (!marker.open(QIODevice::ReadOnly))
        return; // no restore, or one stopped before it replaced anything: the files are the directory's own
    const QByteArray way = marker.readAll().trimmed();
    marker.close();
    try {
        for (Container c : {Container::Parts, Container::Info}) {
            // Forward: a copy still in the staging folder has yet to replace its file. Back: a
            // file kept aside has yet to be put back.
            const QString from = way == "back" ? fileOf(stage, c) + QStringLiteral(".old") : fileOf(stage, c);
            if (QFileInfo::exists(from) && ::rename(encoded(from).constData(), encoded(fileOf(dir, c)).constData()) != 0)
                failedErrno(errno, fileOf(dir, c));
        }
        syncPath(dir);
    } catch (const Failed& f) {
        throw Error(Error::Kind::Io,
                    QStringLiteral("上次恢复数据时程序被中断，数据目录 %1 中的数据文件未能完成恢复。").arg(native(dir)), f.detail);
    }
    // Only now, with both files in place: the direction goes with the rest of the folder.
    QDir(stage).removeRecursively();
}

namespace restore_steps {
std::function<void(int)> after;
}

} // namespace db

#pragma once
// Backing the data directory up into a folder, and restoring it from one.
//
// A backup copies each of the two data files with the engine's online backup, a step of pages at
// a time, inside one read transaction: the copy is the file as it stood at one moment, even
// while this or another running copy of the program goes on saving (readers never block the
// writer). Both copies are written under passing names in the folder and written to disk; only
// when both are whole are they renamed over the earlier backup, so that a failure (a full disk)
// leaves the folder as it was; the earlier pair steps aside first and comes back when either of
// its files cannot be replaced. A log or index file is never written beside a backup, and one
// left there by something else is removed: it would be taken for the new file's.
//
// A restore brings in the data files the folder holds (one of the two is enough; the other stays
// as it is). Each is checked where it stands as the data directory is checked at start-up (this
// program's file, its whole schema, a log beside it its own), copied into the folder `.restoring`
// inside the data directory, and the copy checked again, down to every page (quick_check). Only
// when every file has passed are the data directory's files replaced: the store closes every
// connection (the last one to close copies the old file's log into it and removes log and index),
// and each copy is renamed over its file, the old file kept under a second name until the new
// files have passed the start-up check in place; a failure puts the old files back. Other files
// of the data directory stay. The copies run on a thread of their own; the window that started
// one asks for its progress.

#include "database/error.h"
#include "database/schema.h"

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace db {

class Store;

// A copy running on a thread of its own.
class CopyJob {
public:
    virtual ~CopyJob();
    CopyJob(const CopyJob&) = delete;
    CopyJob& operator=(const CopyJob&) = delete;

    // The share of the work done, 0 to 1.
    double progress() const { return progress_.load(); }
    bool finished() const { return finished_.load(); }
    // Once finished: why it failed, or nothing when it succeeded.
    std::optional<Error> failure() const;
    // Stops the copy at its next step and waits for it; nothing it made is left behind.
    void cancel();

protected:
    CopyJob() = default;
    // Runs the work on the thread; an Error it throws is the failure.
    void start(std::function<void()> work);
    // Each derived job stops its thread before its own members go.
    void stop();
    void setProgress(double p) { progress_.store(p); }
    bool cancelled() const { return cancelled_.load(); }
    const std::atomic<bool>& cancelledFlag() const { return cancelled_; }

private:
    std::thread thread_;
    std::atomic<double> progress_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    std::optional<Error> failure_;
};

// What cancel() makes a job fail with.
inline constexpr const char* kCancelled = "cancelled";

class BackupJob : public CopyJob {
public:
    // Checks the folder at once and throws Error: Missing ("此路径不存在！") when it is not an
    // existing folder, Other when it is the data directory itself or holds data files that a
    // running program has open. Then copies on the thread.
    // Books on a server are backed up into the same two data files (move::backupFromServer).
    BackupJob(Store& store, const QString& folder);
    ~BackupJob() override;

private:
    void run();

    QString dir_;
    QString server_;
    QString folder_;
};

class RestoreJob : public CopyJob {
public:
    // Checks the folder at once and throws Error: Missing ("此路径不存在！") when it is not an
    // existing folder; Other when it is the data directory itself, holds no data file or one that
    // a running program has open, or holds the files of a backup stopped half way that cannot be
    // finished (a backup stopped between its renames is finished first); Busy when another
    // running copy of the program has the data directory open. Nothing else is started.
    static void checkFolder(Store& store, const QString& folder);
    // checkFolder(), then copies and checks the folder's files on the thread.
    RestoreJob(Store& store, const QString& folder);
    ~RestoreJob() override;

    // The data files the restore brings in (those the folder holds).
    const std::vector<Container>& containers() const { return containers_; }

    // Once finished without failure, in the store's thread: replaces the data directory's files
    // with the checked copies. Throws Error, the data directory as it was, when another running
    // copy has it open or a screen still reads it (Busy) or a file cannot be replaced (Io).
    void replace();

private:
    void run();
    QString staging() const;

    void replaceOnServer();

    Store& store_;
    // On a server: a working folder of the job's own, where the restored books are put together.
    std::unique_ptr<QTemporaryDir> work_;
    QString dir_;
    QString folder_;
    std::vector<Container> containers_;
    bool replaced_ = false;
};

// A restore stopped (the program killed, the power cut) while its copies replaced the data
// directory's files is finished the way it was going, so that both files are the backup's or
// both the directory's own, never one of each. Called before the directory is opened; throws
// Error (Io) when a file cannot be put in place.
void finishInterruptedRestore(const QString& dir);

namespace restore_steps {
// For the tests that stop a replacement between its steps: called after each (0: the direction
// written; then after keeping a file aside and after replacing it, for each file; last: checked).
extern std::function<void(int)> after;
} // namespace restore_steps

} // namespace db

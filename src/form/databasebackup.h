#pragma once
// The restore screen `databasebackup` ("数据恢复"): brings the data files of the folder typed in
// its path box back into the data directory, each checked first (database/backup.h).
//
// Every other screen reads the files that a restore replaces, so they are closed first (after a
// question when any is open), and no screen opens until the restore has ended: the main window
// does that through the hooks it installs. Screens opened afterwards read the restored files.

#include "form/copyscreen.h"

#include <functional>

namespace form {

// What the rest of the program does around a restore; the main window installs them.
struct RestoreHooks {
    // How many other screens are open besides the restoring one.
    std::function<int(const QWidget* restoring)> othersOpen;
    // Closes them; false when one stays open.
    std::function<bool(const QWidget* restoring)> closeOthers;
    // A restore begins (true) or has ended (false): meanwhile the menu opens no screen.
    std::function<void(bool running)> restoring;
};
void setRestoreHooks(RestoreHooks hooks);

class DatabaseBackup : public CopyScreen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("databasebackup");

    DatabaseBackup(db::Store& store, QWidget* mainWindow);
    ~DatabaseBackup() override;

protected:
    std::unique_ptr<db::CopyJob> begin(const QString& folder) override;
    void afterCopy(db::CopyJob& job) override;
    void ended() override;
    QString successText(const QString& pathText) const override;
    void showFailure(const db::Error& e) override;

private:
    bool running_ = false;
};

} // namespace form

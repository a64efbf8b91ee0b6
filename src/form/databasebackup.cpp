#include "form/databasebackup.h"

#include "database/backup.h"
#include "widgets/msgbox.h"

namespace form {

namespace {

RestoreHooks& hooks()
{
    static RestoreHooks h;
    return h;
}

} // namespace

void setRestoreHooks(RestoreHooks h)
{
    hooks() = std::move(h);
}

DatabaseBackup::DatabaseBackup(db::Store& store, QWidget* mainWindow)
    : CopyScreen(store, mainWindow,
                 {QStringLiteral("数据恢复"), QStringLiteral("备份数据所在的路径为："), QString(), QStringLiteral("开始恢复"),
                  QStringLiteral("数据恢复 ")})
{
    setObjectName(kFormName);
}

DatabaseBackup::~DatabaseBackup()
{
    ended();
}

std::unique_ptr<db::CopyJob> DatabaseBackup::begin(const QString& folder)
{
    // A folder that cannot be restored from is told before any window is closed.
    db::RestoreJob::checkFolder(store(), folder);
    const RestoreHooks& h = hooks();
    if (h.othersOpen && h.othersOpen(this) > 0) {
        if (!msgbox::question(this, QStringLiteral("数据恢复"),
                              QStringLiteral("恢复数据要先关闭其他所有已打开的窗口，其中没有保存的内容将不再保存。要继续吗？")))
            return nullptr;
        if (!h.closeOthers || !h.closeOthers(this))
            throw db::Error(db::Error::Kind::Busy, QStringLiteral("有窗口没有关闭，数据没有恢复，原有数据没有改动。"));
    }
    running_ = true;
    if (h.restoring)
        h.restoring(true);
    try {
        return std::make_unique<db::RestoreJob>(store(), folder);
    } catch (...) {
        ended();
        throw;
    }
}

void DatabaseBackup::afterCopy(db::CopyJob& job)
{
    static_cast<db::RestoreJob&>(job).replace();
}

void DatabaseBackup::ended()
{
    if (!running_)
        return;
    running_ = false;
    if (hooks().restoring)
        hooks().restoring(false);
}

QString DatabaseBackup::successText(const QString&) const
{
    return QStringLiteral("数据恢复成功！");
}

void DatabaseBackup::showFailure(const db::Error& e)
{
    // A folder that is not there is told as every failure was; a file refused stops the whole
    // restore, and the box names it.
    if (e.kind() == db::Error::Kind::Missing)
        msgbox::warning(this, profile().failureTitle, e.message());
    else
        msgbox::stop(this, profile().failureTitle, e.message());
}

} // namespace form

/*
 * Fills in the copy screen for a backup: its texts, the job and the success message, while the
 * base class drives them.
 */
#include "form/databasebak.h"

#include "database/backup.h"

namespace form {

DatabaseBak::DatabaseBak(db::Store& store, QWidget* mainWindow)
    : CopyScreen(store, mainWindow,
                 {QStringLiteral("数据备份"), QStringLiteral("将数据备份到"), QStringLiteral("中。"), QStringLiteral("开始备份"),
                  QStringLiteral("数据备份 ")})
{
    setObjectName(kFormName);
}

// Asks nothing first; an error thrown here is shown by startCopy.
std::unique_ptr<db::CopyJob> DatabaseBak::begin(const QString& folder)
{
    return std::make_unique<db::BackupJob>(store(), folder);
}

QString DatabaseBak::successText(const QString& pathText) const
{
    return QStringLiteral("数据备份成功！\n\n备份数据路径为：\n") + pathText;
}

} // namespace form

#pragma once
// The backup screen `databasebak` ("数据备份"): a consistent copy of both data files into the
// folder typed in its path box. Other screens go on working while it copies.

#include "form/copyscreen.h"

namespace form {

class DatabaseBak : public CopyScreen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("databasebak");

    DatabaseBak(db::Store& store, QWidget* mainWindow);

protected:
    std::unique_ptr<db::CopyJob> begin(const QString& folder) override;
    QString successText(const QString& pathText) const override;
};

} // namespace form

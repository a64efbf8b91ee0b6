#include "report/progressdialog.h"

#include "database/error.h"
#include "report/export.h"
#include "report/output.h"
#include "report/rowsource.h"
#include "widgets/msgbox.h"

#include <QProgressDialog>

#include <climits>
#include <optional>

namespace report {

namespace {
int shownAfter = 400;
} // namespace

void setProgressShownAfter(int ms) { shownAfter = ms; }

bool runWithProgress(QWidget* parent, const QString& title, const QString& label, RowSource& rows,
                     const std::function<bool(const Progress&)>& work)
{
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 0, parent);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(shownAfter);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    std::optional<qint64> total;
    const Progress progress = [&](qint64 done, qint64 known) {
        if (known < 0) {
            if (!total)
                total = rows.size().value_or(-1);
            known = *total;
        }
        if (known > 0) {
            dialog.setMaximum(int(std::min<qint64>(known, INT_MAX)));
            dialog.setValue(int(std::min(done, known)));
        } else {
            dialog.setValue(0);
        }
        return !dialog.wasCanceled();
    };
    const QString failed = QStringLiteral("操作失败！");
    try {
        return work(progress);
    } catch (const db::Error& e) {
        msgbox::stop(parent, failed, e.message());
    } catch (const OutputError& e) {
        msgbox::stop(parent, failed, e.message());
    } catch (const ExportError& e) {
        msgbox::stop(parent, failed, e.message());
    }
    return false;
}

} // namespace report

#include "report/progressdialog.h"

#include "database/error.h"
#include "report/document.h"
#include "report/export.h"
#include "report/output.h"
#include "report/rowsource.h"
#include "widgets/msgbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    QElapsedTimer clock;
    clock.start();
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
            // Rows whose number is known only once they are all read (labels): a busy display. The
            // display does nothing when told the same value again, neither showing itself nor
            // taking the 取消 pressed, so it is shown and kept answering here.
            if (dialog.maximum() != 0)
                dialog.setRange(0, 0);
            if (!dialog.isVisible() && clock.elapsed() >= shownAfter)
                dialog.show();
            if (dialog.isVisible())
                QCoreApplication::processEvents();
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

void printWithProgress(QWidget* parent, const QString& title, const std::function<std::shared_ptr<Document>()>& make)
{
    // A document that cannot be made says so first (a damaged layout is the user's to mend
    // whatever the printer); it is laid out only once a printer is there.
    const std::shared_ptr<Document> doc = make();
    if (!doc)
        return;
    if (!hasDefaultPrinter()) {
        msgbox::stop(parent, QStringLiteral("操作失败！"), noPrinterText());
        return;
    }
    runWithProgress(parent, title, QStringLiteral("正在打印……"), doc->rows(),
                    [&](const Progress& p) { return printOnDefaultPrinter(*doc, p); });
}

} // namespace report

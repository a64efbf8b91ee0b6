/*
 * Takes one export from the question to the answer: exportAsked sets up the save dialog for one
 * format or both, settles the format, runs exportRows inside runWithProgress and confirms a
 * written file in a box. An empty path from the dialog ends it before a row is read.
 */
#include "report/exportfile.h"

#include "report/progressdialog.h"
#include "report/rowsource.h"
#include "widgets/msgbox.h"
#include "widgets/savepath.h"

#include <QDir>
#include <QStandardPaths>

namespace report {

namespace {

const QString kXlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv)");

} // namespace

QString suggestedPath(const QString& fileName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(fileName);
}

ExportFormat formatOfPath(const QString& path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? ExportFormat::Csv : ExportFormat::Xlsx;
}

bool exportAsked(QWidget* parent, const QString& title, const ExportTable& table, RowSource& rows,
                 const QString& suggestedName, std::optional<ExportFormat> format)
{
    QString dialogTitle = QStringLiteral("导出");
    QString filter = kXlsxFilter + QStringLiteral(";;") + kCsvFilter;
    // With no format given the suggested name ends in .xlsx; the name that comes back decides, not
    // the filter picked in the dialog.
    QString suffix = QStringLiteral("xlsx");
    if (format == ExportFormat::Xlsx) {
        dialogTitle = QStringLiteral("导出Excel");
        filter = kXlsxFilter;
    } else if (format == ExportFormat::Csv) {
        dialogTitle = QStringLiteral("导出CSV");
        filter = kCsvFilter;
        suffix = QStringLiteral("csv");
    }
    const QString path = savepath::ask(parent, dialogTitle, suggestedPath(suggestedName + u'.' + suffix), filter);
    if (path.isEmpty())
        return false;
    // A given format wins over the ending: if Csv was asked for, a path that ends otherwise still
    // gets CSV.
    const ExportFormat f = format.value_or(formatOfPath(path));
    const bool written = runWithProgress(parent, title, QStringLiteral("正在导出……"), rows,
                                         [&](const Progress& p) { return exportRows(table, rows, path, f, p); });
    if (written)
        msgbox::warning(parent, QStringLiteral("操作成功！"), QStringLiteral("数据已导出到 %1。").arg(QDir::toNativeSeparators(path)));
    return written;
}

} // namespace report

/*
 * Turns a laid-out document into printed sheets or a PDF through one shared painting loop. Each
 * target prepares its device with the same paper description, begins a painter on it and hands
 * both to the loop, which fetches one page at a time, paints it and reports progress. The loop's
 * result then decides whether the output is kept or withdrawn, while failures to open, begin or
 * finish are thrown as OutputError.
 */
#include "report/output.h"

#include "report/document.h"
#include "report/paint.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace report {

namespace {

QString fileProblem(const QFileDevice& f)
{
    switch (f.error()) {
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        return QStringLiteral("无法建立文件（文件夹不存在，或没有写入的权限）");
    case QFileDevice::WriteError:
    case QFileDevice::ResizeError:
        return QStringLiteral("写入失败（磁盘可能已满）");
    default:
        return QStringLiteral("写入失败");
    }
}

} // namespace

QPageLayout pageLayout(const Layout& l)
{
    // The layout gives its paper as turned, while QPageSize wants it upright: landscape 297 × 210
    // becomes 210 × 297 plus the Landscape flag. Without the swap the sheet would be turned twice.
    const QSizeF portrait = l.landscape ? l.paper.transposed() : l.paper;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       l.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

bool paintAll(Document& doc, QPagedPaintDevice& device, QPainter& painter, const Progress& progress)
{
    // -1 stands for an unknown row count; the count is asked for only when there is a callback to
    // receive it.
    const qint64 total = progress ? doc.rows().size().value_or(-1) : -1;
    for (int n = 1;; ++n) {
        const std::optional<Page> page = doc.pages().page(n);
        // Asked past the pages counted before, the pages give their last again: it is painted.
        if (page->number < n)
            break;
        // The begun painter already stands on the first page, so a break comes only between pages
        // and no blank sheet is added.
        if (n > 1)
            device.newPage();
        paintPage(painter, doc, *page);
        // This is asked after the last page too, so a stop there still returns false and the
        // caller discards the output.
        if (progress && !progress(page->rowsEnd, total)) {
            painter.end();
            return false;
        }
        if (page->last)
            break;
    }
    painter.end();
    return true;
}

bool writePdf(Document& doc, const QString& path, const Progress& progress)
{
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw OutputError(OutputError::Kind::File, QStringLiteral("PDF 文件 %1 未能写入：%2。").arg(shown, fileProblem(file)));
    // The inner scope destroys the painter, then the writer, before the file is committed or
    // cancelled. An exception from inside it leaves the file uncommitted, and QSaveFile then drops
    // what was written.
    bool whole = false;
    {
        QPdfWriter pdf(&file);
        pdf.setPageLayout(pageLayout(doc.layout()));
        pdf.setResolution(300);
        pdf.setTitle(doc.layout().title);
        pdf.setCreator(QStringLiteral("Ardenvo"));
        QPainter painter;
        if (!painter.begin(&pdf))
            throw OutputError(OutputError::Kind::File, QStringLiteral("PDF 文件 %1 未能写入。").arg(shown));
        whole = paintAll(doc, pdf, painter, progress);
    }
    if (!whole) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw OutputError(OutputError::Kind::File, QStringLiteral("PDF 文件 %1 未能写入：%2。").arg(shown, fileProblem(file)));
    return true;
}

bool hasDefaultPrinter()
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

QString noPrinterText()
{
    return QStringLiteral("本机没有默认打印机，无法打印。\n请先在系统中安装打印机并设为默认打印机；"
                          "也可以在“打印预览”窗口中把报表导出为 PDF 文件。");
}

bool printOnDefaultPrinter(Document& doc, const Progress& progress)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw OutputError(OutputError::Kind::NoPrinter, noPrinterText());
    QPrinter printer(info, QPrinter::HighResolution);
    // Puts the origin at the paper's corner instead of the printable area's, matching the zero
    // margins of pageLayout.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(doc.layout()));
    printer.setDocName(doc.layout().title);
    const QString refused = QStringLiteral("打印机 %1 无法打印，请检查打印机是否已接通、有纸。").arg(info.printerName());
    QPainter painter;
    if (!painter.begin(&printer))
        throw OutputError(OutputError::Kind::Printer, refused);
    const bool whole = paintAll(doc, printer, painter, progress);
    if (!whole) {
        // The state is read before abort(), which can change it, so a printer failure is not
        // mistaken for a requested stop.
        if (printer.printerState() == QPrinter::Error)
            throw OutputError(OutputError::Kind::Printer, refused);
        printer.abort();
        return false;
    }
    if (printer.printerState() == QPrinter::Error)
        throw OutputError(OutputError::Kind::Printer, refused);
    return true;
}

} // namespace report

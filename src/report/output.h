#pragma once
// A document's pages on paper and in a PDF file. Both paint the pages one after another from the
// first, so that a printout of any length holds no more than a page in memory; both can be
// stopped, and a stopped or failed PDF leaves any file of that name as it was.

#include "report/progress.h"

#include <QPageLayout>
#include <QString>

#include <stdexcept>

class QPagedPaintDevice;
class QPainter;

namespace report {

class Document;
struct Layout;

class OutputError : public std::runtime_error {
public:
    enum class Kind { NoPrinter, Printer, File };
    OutputError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}
    Kind kind() const { return kind_; }
    // In Chinese, ready for a stop box.
    const QString& message() const { return message_; }

private:
    Kind kind_;
    QString message_;
};

// The paper of a layout, its margins left to the layout itself.
QPageLayout pageLayout(const Layout& layout);

// Paints every page on the device, through a painter begun on it (and ends the painter). Progress
// is told in rows. False when progress asked to stop. Throws db::Error when the rows cannot be read.
bool paintAll(Document& doc, QPagedPaintDevice& device, QPainter& painter, const Progress& progress = {});

// Writes every page to a PDF file, the fonts embedded so that it reads the same on any machine.
// The file appears, or replaces one of the same name, only once it is whole. False when stopped.
// Throws OutputError (the file cannot be written) or db::Error.
bool writePdf(Document& doc, const QString& path, const Progress& progress = {});

// Whether the machine has a default printer to print on.
bool hasDefaultPrinter();
// Prints every page on the default printer at once, without a printer dialog. False when stopped
// (what was sent is withdrawn). Throws OutputError (no printer, the printer refused) or db::Error.
bool printOnDefaultPrinter(Document& doc, const Progress& progress = {});

// What a stop box says when the machine has no printer.
QString noPrinterText();

} // namespace report

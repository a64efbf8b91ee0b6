#pragma once
// Spreadsheet files made by the tests: CSV text in a given encoding, and XLSX workbooks written by
// libxlsxwriter (another program's writer, so that the reader meets a workbook as spreadsheets
// write them: shared strings, styles, dates as numbers of a date format).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace import_tests {

// A cell of a workbook: text, a number, or a date (YYYY-MM-DD, written as a date cell).
struct Cell {
    enum class Kind { Text, Number, Date } kind = Kind::Text;
    QString text;
    double number = 0;
    Cell(const char* t) : text(QString::fromUtf8(t)) {}
    Cell(const QString& t) : text(t) {}
    static Cell num(double n)
    {
        Cell c("");
        c.kind = Kind::Number;
        c.number = n;
        return c;
    }
    static Cell date(const char* iso)
    {
        Cell c(iso);
        c.kind = Kind::Date;
        return c;
    }
};
using Rows = std::vector<std::vector<Cell>>;

struct SheetSpec {
    QString name;
    Rows rows;
};

// Writes the workbook; constantMemory writes its texts inline, as large exports do.
void writeXlsx(const QString& path, const std::vector<SheetSpec>& sheets, bool constantMemory = false);
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray gb18030(const QString& text);

} // namespace import_tests

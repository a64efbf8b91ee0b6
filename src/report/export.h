#pragma once
// Rows out to a spreadsheet: an Excel workbook (XLSX) or a CSV file, over any table definition
// and any row source, read a block at a time so that a million lines cost no more memory than a
// thousand. In a workbook numbers are numbers, dates are dates and the headings are the columns'
// Chinese names; a sheet holds at most 1,048,576 rows, so a longer export goes on in further
// sheets. A CSV file is UTF-8 with a byte-order mark, so that spreadsheet programs open it in
// Chinese. Either file appears, or replaces one of the same name, only once it is whole.

#include "database/schema.h"
#include "report/progress.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace report {

class RowSource;

struct ExportColumn {
    QString heading;
    int field = 0; // the field's place in the rows
    db::Kind kind = db::Kind::Text;
    int width = 10; // characters, for the workbook's column
};

struct ExportTable {
    QString title; // the sheet's name
    std::vector<ExportColumn> columns;
    // Every field a grid shows, in table order, headed by its name.
    static ExportTable of(const db::TableDef& table, const QString& title);
};

enum class ExportFormat { Xlsx, Csv };

class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; } // in Chinese, for a stop box

private:
    QString message_;
};

// The most rows a sheet of a workbook holds, its heading row among them.
inline constexpr qint64 kSheetRows = 1048576;

// Writes the rows to `path`. Progress is told in rows. False when stopped (nothing is written).
// Throws ExportError (the file cannot be written) or db::Error (the rows cannot be read).
bool exportRows(const ExportTable& table, RowSource& rows, const QString& path, ExportFormat format,
                const Progress& progress = {}, qint64 sheetRows = kSheetRows);

// A text as a CSV field: quoted where it must be, and a text that a spreadsheet would take for a
// formula (=, +, -, @ at its start) kept a text by a leading apostrophe.
QString csvText(const QString& text);

} // namespace report

#pragma once
// Reading a table out of a spreadsheet file: CSV as spreadsheets save it (UTF-8 with or without a
// byte-order mark, GB18030, or UTF-16 with its mark; comma, semicolon or tab between the cells)
// and XLSX (one sheet of the workbook). The first row names the columns; every cell comes as text,
// dates of an XLSX as YYYY-MM-DD. Nothing here knows the tables of the data directory.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace db::spreadsheet {

enum class Format { Csv, Xlsx };

struct Sheet {
    QStringList header;            // the first row: the names of the columns
    std::vector<QStringList> rows; // the rows after it, each as long as its last cell
    std::vector<int> rowNumbers;   // the number of each row in the file as the user sees it (the header is row 1)
    Format format = Format::Csv;
    QString encoding;              // how the CSV file was written: "UTF-8", "GB18030", "UTF-16"
    QChar separator;               // what stands between the cells of the CSV file
};

// Called now and then with the share read so far (0 to 1); false stops the reading.
using Progress = std::function<bool(double done)>;

// Which of the two a file is, by its content (an XLSX file is a zip archive).
Format formatOf(const QString& path);
// The names of the sheets of an XLSX file, in the workbook's order (empty for a CSV file). Throws
// db::Error when the file cannot be read.
QStringList sheetNames(const QString& path);
// Reads the file (for an XLSX file, the sheet of that place in sheetNames()). Throws db::Error,
// with a message naming the file and what is wrong with it, when it cannot be read; nullopt when
// the progress callback stopped it.
std::optional<Sheet> read(const QString& path, int sheet = 0, const Progress& progress = {});

// The parts, for the tests and for data already in memory.
std::optional<Sheet> parseCsv(const QByteArray& bytes, const Progress& progress = {});
// 1 January 1900 is serial 1 (with the calendar's false 29 February 1900 counted), or 1 January
// 1904 serial 0 in a workbook of that date system.
QString dateOfSerial(double serial, bool from1904);

} // namespace db::spreadsheet

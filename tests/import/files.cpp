/*
 * Makes the input files of the import tests on disk: workbooks through libxlsxwriter, and raw
 * bytes that gb18030 can supply from text. A failed step throws std::runtime_error, so a test
 * stops there instead of importing a damaged file.
 */
#include "files.h"

#include <QDate>
#include <QFile>
#include <QStringEncoder>

#include <xlsxwriter.h>

#include <stdexcept>

namespace import_tests {

void writeXlsx(const QString& path, const std::vector<SheetSpec>& sheets, bool constantMemory)
{
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        throw std::runtime_error("workbook_new_opt");
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy/m/d");
    for (const SheetSpec& s : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.toUtf8().constData());
        // Rows go out top to bottom because constant_memory flushes a row once a later one begins.
        for (size_t r = 0; r < s.rows.size(); ++r)
            for (size_t c = 0; c < s.rows[r].size(); ++c) {
                const Cell& cell = s.rows[r][c];
                const auto row = lxw_row_t(r);
                const auto col = lxw_col_t(c);
                if (cell.kind == Cell::Kind::Number) {
                    worksheet_write_number(ws, row, col, cell.number, nullptr);
                } else if (cell.kind == Cell::Kind::Date) {
                    const QDate d = QDate::fromString(cell.text, Qt::ISODate);
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    // XLSX stores a date as a plain number; the cell's date format is what tells a
                    // reader it is a date.
                    worksheet_write_datetime(ws, row, col, &dt, dateFormat);
                } else if (!cell.text.isEmpty()) {
                    worksheet_write_string(ws, row, col, cell.text.toUtf8().constData(), nullptr);
                }
            }
    }
    // The workbook is assembled and written to disk here, and wb is freed, so write errors such as
    // a bad path show up now.
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("workbook_close");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray gb18030(const QString& text)
{
    QStringEncoder e("GB18030");
    QByteArray out = e.encode(text);
    // The encoder substitutes characters it can't encode and records an error, which would
    // otherwise pass unnoticed.
    if (e.hasError())
        throw std::runtime_error("GB18030");
    return out;
}

} // namespace import_tests

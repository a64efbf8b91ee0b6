#include "database/spreadsheet.h"

#include "database/error.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace db::spreadsheet {

// In spreadsheet_xlsx.cpp.
QStringList xlsxSheetNames(const QString& path);
std::optional<Sheet> readXlsx(const QString& path, int sheet, const Progress& progress);

namespace {

Error unreadable(const QString& path, const QString& why, Error::Kind kind = Error::Kind::Other)
{
    return Error(kind, QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), why));
}

// The text of the file: a byte-order mark says how it is written; without one, text that is
// valid UTF-8 is UTF-8 (plain ASCII included), and anything else is taken as GB18030, as the
// spreadsheets of a Chinese desktop save it.
QString decode(const QByteArray& bytes, QString& encoding)
{
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        if (*bom == QStringConverter::Utf16LE || *bom == QStringConverter::Utf16BE || *bom == QStringConverter::Utf16) {
            QStringDecoder d(*bom);
            QString s = d.decode(bytes);
            if (d.hasError())
                throw Error(Error::Kind::Other, QStringLiteral("文件以UTF-16标记开头，其后却有不成文字的字节"));
            if (s.startsWith(QChar(0xfeff)))
                s.remove(0, 1);
            encoding = QStringLiteral("UTF-16");
            return s;
        }
        if (*bom != QStringConverter::Utf8)
            throw Error(Error::Kind::Other, QStringLiteral("文件的编码不是本程序能读的UTF-8、GB18030或UTF-16"));
    }
    {
        QStringDecoder d(QStringConverter::Utf8);
        QString s = d.decode(bytes);
        if (!d.hasError()) {
            if (s.startsWith(QChar(0xfeff)))
                s.remove(0, 1);
            encoding = QStringLiteral("UTF-8");
            return s;
        }
    }
    QStringDecoder d("GB18030");
    if (!d.isValid())
        throw Error(Error::Kind::Other, QStringLiteral("本机不能解读GB18030编码"));
    QString s = d.decode(bytes);
    if (d.hasError() || s.contains(QChar(QChar::ReplacementCharacter)))
        throw Error(Error::Kind::Other, QStringLiteral("文件既不是UTF-8也不是GB18030编码的文字"));
    encoding = QStringLiteral("GB18030");
    return s;
}

// The separator the first row uses most, outside quotes: tab, semicolon or comma (comma when the
// row has none of them: a file of one column).
QChar separatorOf(const QString& text)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++comma;
        else if (!quoted && c == u';')
            ++semicolon;
        else if (!quoted && c == u'\t')
            ++tab;
    }
    if (tab > 0 && tab >= comma && tab >= semicolon)
        return u'\t';
    if (semicolon > comma)
        return u';';
    return u',';
}

} // namespace

std::optional<Sheet> parseCsv(const QByteArray& bytes, const Progress& progress)
{
    Sheet out;
    out.format = Format::Csv;
    const QString text = decode(bytes, out.encoding);
    const QChar sep = separatorOf(text);
    out.separator = sep;

    // Cells as RFC 4180 has them: a cell in double quotes may hold the separator, line breaks and
    // doubled quotes; a line ends with CR LF, LF or CR.
    QStringList row;
    QString cell;
    int record = 0;       // the number of the row being read, from 1
    int line = 1;         // the line of the file, for a quote that never ends
    int quoteLine = 0;
    bool quoted = false;  // inside a quoted cell
    bool wasQuoted = false;
    const qsizetype n = text.size();
    auto endCell = [&] {
        // A text that a spreadsheet would take for a formula (it begins with =, +, - or @) is
        // written by the list export, as spreadsheet programs write it, behind an apostrophe that
        // marks it as text: the apostrophe is no part of the value.
        if (cell.size() > 1 && cell[0] == u'\'' && (cell[1] == u'=' || cell[1] == u'+' || cell[1] == u'-' || cell[1] == u'@'))
            cell.remove(0, 1);
        row << cell;
        cell.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endCell();
        ++record;
        if (record == 1) {
            out.header = row;
        } else {
            while (!row.isEmpty() && row.back().isEmpty())
                row.removeLast();
            out.rows.push_back(row);
            out.rowNumbers.push_back(record);
        }
        row.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        if (c == u'"' && cell.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            quoteLine = line;
        } else if (c == sep) {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++line;
            endRow();
            if (progress && (record % 4096) == 0 && !progress(double(i) / double(n)))
                return std::nullopt;
        } else {
            cell += c;
        }
    }
    if (quoted)
        throw Error(Error::Kind::Other, QStringLiteral("第%1行有一个引号直到文件末尾都没有结束").arg(quoteLine));
    if (!cell.isEmpty() || !row.isEmpty() || wasQuoted)
        endRow();
    if (out.header.isEmpty() || (out.header.size() == 1 && out.header.front().trimmed().isEmpty()))
        throw Error(Error::Kind::Other, QStringLiteral("文件的第一行是空的，它应当写明各列的名称"));
    return out;
}

Format formatOf(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("PK\x03\x04", 4))
        return Format::Xlsx;
    return Format::Csv;
}

QStringList sheetNames(const QString& path)
{
    if (formatOf(path) != Format::Xlsx)
        return {};
    try {
        return xlsxSheetNames(path);
    } catch (const Error& e) {
        throw unreadable(path, e.message(), e.kind());
    }
}

std::optional<Sheet> read(const QString& path, int sheet, const Progress& progress)
{
    if (QFileInfo(path).isDir())
        throw unreadable(path, QStringLiteral("这是一个文件夹，不是文件"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw unreadable(path, f.exists() ? QStringLiteral("文件打不开（%1）").arg(f.errorString()) : QStringLiteral("文件不存在"),
                         f.exists() ? Error::Kind::Io : Error::Kind::Missing);
    try {
        if (formatOf(path) == Format::Xlsx) {
            f.close();
            return readXlsx(path, sheet, progress);
        }
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw Error(Error::Kind::Io, QStringLiteral("读文件时出错（%1）").arg(f.errorString()));
        return parseCsv(bytes, progress);
    } catch (const Error& e) {
        throw unreadable(path, e.message(), e.kind());
    }
}

QString dateOfSerial(double serial, bool from1904)
{
    const qint64 days = qint64(serial); // the part after the point is the time of day
    QDate d;
    if (from1904)
        d = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        d = QDate(1899, 12, 30).addDays(days); // past the false 29 February 1900
    else if (days >= 1 && days < 60)
        d = QDate(1899, 12, 31).addDays(days); // serial 60 is that 29 February: no date
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

} // namespace db::spreadsheet

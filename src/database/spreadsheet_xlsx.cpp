// The XLSX reader: the workbook is a zip archive (read with zlib's minizip) of XML parts (read
// with Qt's stream reader): the workbook lists the sheets, its relations name each sheet's part,
// the shared strings hold the texts the cells point to, and the styles tell which number cells
// are dates.

#include "database/error.h"
#include "database/spreadsheet.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <cmath>
#include <memory>

namespace db::spreadsheet {

namespace {

Error damaged(const QString& why)
{
    return Error(Error::Kind::Corrupt, QStringLiteral("文件不是有效的XLSX工作簿（%1）").arg(why));
}

class Archive {
public:
    explicit Archive(const QString& path)
    {
        zip_ = unzOpen64(QFile::encodeName(path).constData());
        if (!zip_)
            throw damaged(QStringLiteral("不是zip压缩文件"));
    }
    ~Archive()
    {
        if (zip_)
            unzClose(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool has(const QString& name) { return unzLocateFile(zip_, name.toUtf8().constData(), 0) == UNZ_OK; }

    // The whole part, uncompressed.
    QByteArray part(const QString& name)
    {
        if (!has(name))
            throw damaged(QStringLiteral("缺少 %1").arg(name));
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw damaged(QStringLiteral("%1 读不出来").arg(name));
        // A part is read whole; one that claims more than a sheet can hold is not a workbook's.
        if (info.uncompressed_size > (quint64(2) << 30))
            throw damaged(QStringLiteral("%1 过大").arg(name));
        if (unzOpenCurrentFile(zip_) != UNZ_OK)
            throw damaged(QStringLiteral("%1 打不开").arg(name));
        QByteArray out;
        out.reserve(qsizetype(info.uncompressed_size));
        char buf[65536];
        int got = 0;
        while ((got = unzReadCurrentFile(zip_, buf, sizeof buf)) > 0)
            out.append(buf, got);
        const int closed = unzCloseCurrentFile(zip_); // checks the CRC
        if (got < 0 || closed != UNZ_OK)
            throw damaged(QStringLiteral("%1 已损坏").arg(name));
        return out;
    }

private:
    unzFile zip_ = nullptr;
};

void failIfBad(const QXmlStreamReader& x, const QString& part)
{
    if (x.hasError())
        throw damaged(QStringLiteral("%1 第%2行：%3").arg(part).arg(x.lineNumber()).arg(x.errorString()));
}

struct SheetRef {
    QString name;
    QString part; // "xl/worksheets/sheet1.xml"
};

struct Workbook {
    std::vector<SheetRef> sheets;
    bool from1904 = false;
};

// The part a relation's target names, from the folder of the part it belongs to.
QString resolve(const QString& target, const QString& folder)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& p : target.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            parts.removeLast();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(u'/');
}

QString mainWorkbookPart(Archive& a)
{
    // The package's relations name the workbook; "xl/workbook.xml" is where every writer puts it.
    if (a.has(QStringLiteral("_rels/.rels"))) {
        QXmlStreamReader x(a.part(QStringLiteral("_rels/.rels")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"Relationship"
                && x.attributes().value(QLatin1String("Type")).endsWith(u"/officeDocument"))
                return resolve(x.attributes().value(QLatin1String("Target")).toString(), QString());
        }
    }
    return QStringLiteral("xl/workbook.xml");
}

Workbook workbookOf(Archive& a)
{
    const QString part = mainWorkbookPart(a);
    const QString folder = part.left(part.lastIndexOf(u'/'));
    const QString relsPart = folder + QStringLiteral("/_rels/") + part.mid(part.lastIndexOf(u'/') + 1) + QStringLiteral(".rels");
    QHash<QString, QString> targets;
    {
        QXmlStreamReader x(a.part(relsPart));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"Relationship")
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(), resolve(x.attributes().value(QLatin1String("Target")).toString(), folder));
        }
        failIfBad(x, relsPart);
    }
    Workbook wb;
    QXmlStreamReader x(a.part(part));
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"workbookPr") {
            const auto v = x.attributes().value(QLatin1String("date1904"));
            wb.from1904 = v == u"1" || v == u"true";
        } else if (x.name() == u"sheet") {
            QString id;
            for (const QXmlStreamAttribute& at : x.attributes())
                if (at.name() == u"id")
                    id = at.value().toString(); // r:id, whatever the prefix is called
            wb.sheets.push_back({x.attributes().value(QLatin1String("name")).toString(), targets.value(id)});
        }
    }
    failIfBad(x, part);
    if (wb.sheets.empty())
        throw damaged(QStringLiteral("工作簿中没有工作表"));
    return wb;
}

// A workbook's text writes a character that XML cannot hold (a control character, CR among them)
// as _xHHHH_, and a text that itself reads so with its "_" written _x005F_: each stands for the
// character of that number.
QString unescaped(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    auto hex = [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_' && hex(s[i + 2]) && hex(s[i + 3]) && hex(s[i + 4])
            && hex(s[i + 5])) {
            out += QChar(char16_t(s.mid(i + 2, 4).toUShort(nullptr, 16)));
            i += 7;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// The texts of <t> inside the element the reader stands on, phonetic runs left out.
QString textOf(QXmlStreamReader& x)
{
    QString out;
    const QString end = x.name().toString();
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"rPh")
                ++phonetic;
            else if (x.name() == u"t" && phonetic == 0)
                out += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == u"rPh")
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return unescaped(out);
}

QStringList sharedStrings(Archive& a)
{
    QStringList out;
    const QString part = QStringLiteral("xl/sharedStrings.xml");
    if (!a.has(part))
        return out;
    QXmlStreamReader x(a.part(part));
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"si")
            out << textOf(x);
    }
    failIfBad(x, part);
    return out;
}

// Whether a number format shows a date: the built-in date formats, and any format of the
// workbook's own with a day or a year in it (outside quoted text and brackets).
bool isDateFormat(int id, const QString& code)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (c == u'[')
            ++bracket;
        else if (c == u']')
            --bracket;
        else if (bracket == 0 && (c == u'y' || c == u'Y' || c == u'd' || c == u'D' || c == u'年' || c == u'日'))
            return true;
    }
    return false;
}

// The styles (by their place in cellXfs) whose number format is a date.
QSet<int> dateStyles(Archive& a)
{
    QSet<int> out;
    const QString part = QStringLiteral("xl/styles.xml");
    if (!a.has(part))
        return out;
    QHash<int, QString> codes;
    QXmlStreamReader x(a.part(part));
    bool inCellXfs = false;
    int xf = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"numFmt")
                codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(), x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && x.name() == u"xf") {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                if (isDateFormat(id, codes.value(id)))
                    out.insert(xf);
                ++xf;
            }
        } else if (x.isEndElement() && x.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    failIfBad(x, part);
    return out;
}

// The column of a cell reference ("C12" -> 2), or -1.
int columnOf(QStringView ref)
{
    int col = 0, letters = 0;
    for (QChar c : ref) {
        if (c >= u'A' && c <= u'Z')
            col = col * 26 + (c.unicode() - u'A' + 1);
        else if (c >= u'a' && c <= u'z')
            col = col * 26 + (c.unicode() - u'a' + 1);
        else
            break;
        if (++letters > 3)
            return -1;
    }
    return letters ? col - 1 : -1;
}

// A number as the spreadsheet shows it in a general cell: whole numbers without a point, others
// to fifteen significant digits (what a double holds exactly enough).
QString numberText(const QString& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return v;
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

} // namespace

QStringList xlsxSheetNames(const QString& path)
{
    Archive a(path);
    QStringList out;
    for (const SheetRef& s : workbookOf(a).sheets)
        out << s.name;
    return out;
}

std::optional<Sheet> readXlsx(const QString& path, int sheetIndex, const Progress& progress)
{
    Archive a(path);
    const Workbook wb = workbookOf(a);
    if (sheetIndex < 0 || sheetIndex >= int(wb.sheets.size()))
        throw damaged(QStringLiteral("没有第%1张工作表").arg(sheetIndex + 1));
    const SheetRef& ref = wb.sheets[size_t(sheetIndex)];
    if (ref.part.isEmpty())
        throw damaged(QStringLiteral("工作表“%1”找不到").arg(ref.name));
    const QStringList strings = sharedStrings(a);
    const QSet<int> dates = dateStyles(a);
    const QByteArray xml = a.part(ref.part);

    Sheet out;
    out.format = Format::Xlsx;
    QXmlStreamReader x(xml);
    bool first = true;
    int rowNumber = 0;
    int rowsRead = 0;
    QStringList row;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == u"row") {
            while (!row.isEmpty() && row.back().isEmpty())
                row.removeLast();
            if (first) {
                out.header = row;
                first = false;
            } else {
                out.rows.push_back(row);
                out.rowNumbers.push_back(rowNumber);
            }
            if (progress && (++rowsRead % 4096) == 0 && !progress(double(x.characterOffset()) / double(xml.size())))
                return std::nullopt;
            continue;
        }
        if (!x.isStartElement())
            continue;
        if (x.name() == u"row") {
            row.clear();
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            rowNumber = r > 0 ? r : rowNumber + 1;
        } else if (x.name() == u"c") {
            const auto at = x.attributes();
            int col = columnOf(at.value(QLatin1String("r")));
            if (col < 0)
                col = int(row.size());
            const QString type = at.value(QLatin1String("t")).toString();
            const int style = at.value(QLatin1String("s")).toInt();
            QString value, inlineText;
            bool hasInline = false;
            // The cell's value and inline text, up to its end.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == u"v") {
                    value = x.readElementText();
                } else if (x.isStartElement() && x.name() == u"is") {
                    inlineText = textOf(x);
                    hasInline = true;
                } else if (x.isStartElement()) {
                    x.skipCurrentElement(); // a formula
                } else if (x.isEndElement() && x.name() == u"c") {
                    break;
                }
            }
            QString text;
            if (type == u"s") {
                bool ok = false;
                const int i = value.toInt(&ok);
                if (!ok || i < 0 || i >= strings.size())
                    throw damaged(QStringLiteral("单元格指向不存在的文字"));
                text = strings[i];
            } else if (type == u"inlineStr" || hasInline) {
                text = inlineText;
            } else if (type == u"str" || type == u"e") {
                text = value;
            } else if (type == u"b") {
                text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == u"d") {
                text = value.left(10); // an ISO date and time
            } else if (!value.isEmpty() && dates.contains(style)) {
                bool ok = false;
                const double serial = value.toDouble(&ok);
                const QString d = ok ? dateOfSerial(serial, wb.from1904) : QString();
                text = d.isEmpty() ? value : d; // no such day: the number stays, and is no date
            } else {
                text = numberText(value);
            }
            if (col > 16383)
                throw damaged(QStringLiteral("单元格超出了工作表的范围"));
            while (row.size() <= col)
                row << QString();
            row[col] = text;
        }
    }
    failIfBad(x, ref.part);
    if (out.header.isEmpty())
        throw Error(Error::Kind::Other, QStringLiteral("工作表“%1”的第一行是空的，它应当写明各列的名称").arg(ref.name));
    return out;
}

} // namespace db::spreadsheet

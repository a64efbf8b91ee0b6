/*
 * Turns a JSON layout file into a checked Layout for one table, either a report with columns or a
 * sheet of labels. Layout::load reads the bytes and Layout::parse takes them apart through a
 * Reader, which throws a LayoutError at the first fault, so a caller gets a complete Layout or
 * none. Paper, margins and font are read first, because the fit of the labels and the closing
 * Geometry check are measured against them. labelLayouts finds the label layouts by loading the
 * files of the folder that layoutFile uses and setLayoutFolder can change.
 */
#include "report/layout.h"

#include "report/geometry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QRegularExpression>

#include <cmath>
#include <set>

namespace report {

namespace {

// The parser's own words for what is wrong with the text, in Chinese.
QString parseErrorText(QJsonParseError::ParseError e)
{
    switch (e) {
    case QJsonParseError::UnterminatedObject: return QStringLiteral("缺少逗号，或一组项没有以 } 结束");
    case QJsonParseError::MissingNameSeparator: return QStringLiteral("项名后缺少冒号");
    case QJsonParseError::UnterminatedArray: return QStringLiteral("缺少逗号，或列表没有以 ] 结束");
    case QJsonParseError::MissingValueSeparator: return QStringLiteral("缺少逗号");
    case QJsonParseError::IllegalValue: return QStringLiteral("有不能识别的值");
    case QJsonParseError::TerminationByNumber: return QStringLiteral("文件在数字中间结束");
    case QJsonParseError::IllegalNumber: return QStringLiteral("数字写得不对");
    case QJsonParseError::IllegalEscapeSequence: return QStringLiteral("有不能识别的转义符");
    case QJsonParseError::IllegalUTF8String: return QStringLiteral("文字不是 UTF-8 编码");
    case QJsonParseError::UnterminatedString: return QStringLiteral("文字没有以引号结束");
    case QJsonParseError::MissingObject: return QStringLiteral("缺少对象");
    case QJsonParseError::DeepNesting: return QStringLiteral("嵌套太深");
    case QJsonParseError::DocumentTooLarge: return QStringLiteral("文件太大");
    case QJsonParseError::GarbageAtEnd: return QStringLiteral("结尾有多余的内容");
    case QJsonParseError::NoError: break;
    }
    // Reached for NoError and for a code that the cases above do not name.
    return QStringLiteral("格式有误");
}

// Reads the members of the layout's objects, each checked for its kind, and refuses what it does
// not know: a misspelt key is an error, not a silently ignored wish.
class Reader {
public:
    // The table is kept by reference and must outlive the Reader.
    Reader(const QString& file, const db::TableDef& table) : file_(QDir::toNativeSeparators(file)), table_(table) {}

    // Callers lean on this not returning: paperSize ends in a call to it without a value to
    // return, and text() reads its fallback only because a missing one has already thrown.
    [[noreturn]] void fail(const QString& what) const
    {
        // Both texts go in by one arg call, so a "%2" inside the path is not filled in a second
        // time.
        throw LayoutError(QStringLiteral("报表格式文件 %1 有误：%2。").arg(file_, what));
    }

    // The list given must name each key the caller goes on to read, or a correct file is refused;
    // a new key of the format has to be added there as well.
    void onlyKeys(const QJsonObject& o, const QString& where, std::initializer_list<const char*> known) const
    {
        std::set<QString> allowed;
        for (const char* k : known)
            allowed.insert(QString::fromLatin1(k));
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allowed.count(it.key()))
                fail(QStringLiteral("%1不认识的项“%2”").arg(where.isEmpty() ? QString() : where + QStringLiteral(" 中"), it.key()));
    }

    QString text(const QJsonObject& o, const char* key, const QString& where, std::optional<QString> fallback = std::nullopt) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        // Only a missing key takes the fallback. A key written with null is there, is not a
        // string, and so is an error; the readers below hold to the same rule.
        if (v.isUndefined()) {
            if (!fallback)
                fail(QStringLiteral("缺少“%1”").arg(name(where, key)));
            return *fallback;
        }
        if (!v.isString())
            fail(QStringLiteral("“%1”应是文字（用引号括起来）").arg(name(where, key)));
        return v.toString();
    }

    // Both bounds are allowed values. The fallback is returned without the range test, so a caller
    // that passes 0 for a required number has to make sure beforehand that the key is there.
    double number(const QJsonObject& o, const char* key, const QString& where, double fallback, double low, double high) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble())
            fail(QStringLiteral("“%1”应是数").arg(name(where, key)));
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < low || d > high)
            fail(QStringLiteral("“%1”应在 %2 到 %3 之间").arg(name(where, key)).arg(low).arg(high));
        return d;
    }

    bool truth(const QJsonObject& o, const char* key, const QString& where, bool fallback) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            fail(QStringLiteral("“%1”应是 true 或 false").arg(name(where, key)));
        return v.toBool();
    }

    QJsonObject object(const QJsonObject& o, const char* key, const QString& where, bool required) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required)
                fail(QStringLiteral("缺少“%1”").arg(name(where, key)));
            // A missing optional object comes back empty, so the reads made on it afterwards give
            // their own fallbacks and need no case apart.
            return {};
        }
        if (!v.isObject())
            fail(QStringLiteral("“%1”应是用 { } 括起来的一组项").arg(name(where, key)));
        return v.toObject();
    }

    QJsonArray array(const QJsonObject& o, const char* key, const QString& where, bool required) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required)
                fail(QStringLiteral("缺少“%1”").arg(name(where, key)));
            return {};
        }
        if (!v.isArray())
            fail(QStringLiteral("“%1”应是用 [ ] 括起来的列表").arg(name(where, key)));
        return v.toArray();
    }

    QJsonObject element(const QJsonArray& a, int i, const QString& where) const
    {
        // Places are told to the user from 1, while i runs from 0.
        if (!a.at(i).isObject())
            fail(QStringLiteral("“%1”的第 %2 项应是用 { } 括起来的一组项").arg(where).arg(i + 1));
        return a.at(i).toObject();
    }

    // A field of a table, by name.
    int field(const db::TableDef& t, const QString& fieldName, const QString& where) const
    {
        const QByteArray utf8 = fieldName.toUtf8();
        const int i = t.indexOf(std::string_view(utf8.constData(), size_t(utf8.size())));
        // A field that exists but lies past the shown ones is refused just like an unknown name.
        if (i < 0 || i >= t.shownFields())
            fail(QStringLiteral("%1：表 %2 没有字段“%3”").arg(where, t.qname(), fieldName));
        return i;
    }

    const db::TableDef& table() const { return table_; }

    static QString name(const QString& where, const char* key)
    {
        // Gives the key's path as messages show it: "paper" and "size" make "paper.size", and a
        // key at the top level stands alone.
        return where.isEmpty() ? QString::fromLatin1(key) : where + u'.' + QString::fromLatin1(key);
    }

private:
    QString file_;
    const db::TableDef& table_;
};

// Accepts no size at all (A4), a name in any case, or an object with both sides. The sides come
// back as named or written; parse turns them afterwards to suit the orientation.
QSizeF paperSize(const Reader& r, const QJsonObject& paper)
{
    const QJsonValue size = paper.value(QLatin1String("size"));
    if (size.isUndefined())
        return QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    if (size.isString()) {
        // B5 here is the JIS size, which is larger than the ISO one.
        static const std::pair<const char*, QPageSize::PageSizeId> named[] = {
            {"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"B5", QPageSize::JisB5},
            {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal},
        };
        for (auto& [n, id] : named)
            if (size.toString().compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                return QPageSize(id).size(QPageSize::Millimeter);
        r.fail(QStringLiteral("不认识的纸张“%1”（可用 A3、A4、A5、B5、Letter、Legal，或 {\"width\": 宽, \"height\": 高} 毫米）").arg(size.toString()));
    }
    if (size.isObject()) {
        const QJsonObject o = size.toObject();
        r.onlyKeys(o, QStringLiteral("paper.size"), {"width", "height"});
        // Asked first because number() would quietly return its fallback of 0 for a side left out.
        if (!o.contains(QLatin1String("width")) || !o.contains(QLatin1String("height")))
            r.fail(QStringLiteral("“paper.size”应写出 width 和 height（毫米）"));
        return QSizeF(r.number(o, "width", QStringLiteral("paper.size"), 0, 15, 2000),
                      r.number(o, "height", QStringLiteral("paper.size"), 0, 15, 2000));
    }
    r.fail(QStringLiteral("“paper.size”应是纸张名称（如 \"A4\"）或 {\"width\": 宽, \"height\": 高}"));
}

// Two numbers in a list: [x, y] or [width, height], in millimetres.
QSizeF pair(const Reader& r, const QJsonObject& o, const char* key, const QString& where, std::optional<QSizeF> fallback,
            double low, double high)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        if (!fallback)
            r.fail(QStringLiteral("缺少“%1”").arg(Reader::name(where, key)));
        return *fallback;
    }
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 2 || !a.at(0).isDouble() || !a.at(1).isDouble() || a.at(0).toDouble() < low ||
        a.at(0).toDouble() > high || a.at(1).toDouble() < low || a.at(1).toDouble() > high)
        r.fail(QStringLiteral("“%1”应是两个 %2 到 %3 之间的数（毫米）").arg(Reader::name(where, key)).arg(low).arg(high));
    return QSizeF(a.at(0).toDouble(), a.at(1).toDouble());
}

QString mm(double v)
{
    // Two decimals always bring a decimal point, so only zeros behind it are dropped: 210.00
    // becomes 210, 52.50 becomes 52.5 and 0.25 stays.
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// Reads the paper, margins and font size out of l, so parse must have set them before it calls
// this. The remaining members of l are not looked at.
LabelSheet labelSheet(const Reader& r, const QJsonObject& o, const Layout& l)
{
    const QString where = QStringLiteral("labels");
    r.onlyKeys(o, where, {"rows", "columns", "width", "height", "gap", "outline", "distinct", "items"});
    LabelSheet s;
    s.rows = int(r.number(o, "rows", where, 1, 1, 100));
    s.columns = int(r.number(o, "columns", where, 1, 1, 100));
    // number() lets 2.5 through and int() cuts it to 2; comparing with the uncut value finds that
    // out.
    if (s.rows != r.number(o, "rows", where, 1, 1, 100) || s.columns != r.number(o, "columns", where, 1, 1, 100))
        r.fail(QStringLiteral("“labels.rows”和“labels.columns”应是整数"));
    if (!o.contains(QLatin1String("width")) || !o.contains(QLatin1String("height")))
        r.fail(QStringLiteral("“labels”应写出标签的 width 和 height（毫米）"));
    s.label = QSizeF(r.number(o, "width", where, 0, 5, 2000), r.number(o, "height", where, 0, 5, 2000));
    s.gap = pair(r, o, "gap", where, QSizeF(0, 0), 0, 100);
    s.outline = r.truth(o, "outline", where, false);
    if (o.contains(QLatin1String("distinct")))
        s.distinct = r.field(r.table(), r.text(o, "distinct", where), QStringLiteral("labels.distinct"));

    // The labels must lie on the paper inside its margins.
    const double wide = s.columns * s.label.width() + (s.columns - 1) * s.gap.width() + l.margins.left() + l.margins.right();
    // There is one gap fewer than there are labels: 10 rows of 26 mm with 1 mm gaps and margins of
    // 10 mm above and below take 260 + 9 + 20 = 289 mm, which fits the 297 mm of an upright A4.
    const double high = s.rows * s.label.height() + (s.rows - 1) * s.gap.height() + l.margins.top() + l.margins.bottom();
    // Sums of decimal millimetres can come out a hair above their true value in floating point;
    // without this allowance labels that fill the paper exactly could be refused.
    constexpr double slack = 0.005;
    if (wide > l.paper.width() + slack)
        r.fail(QStringLiteral("标签排不下：每行 %1 张 %2 毫米宽的标签、%3 个 %4 毫米的间距，加上左右边距 %5 和 %6 毫米，共 %7 毫米，"
                              "比纸宽 %8 毫米还宽")
                   .arg(s.columns).arg(mm(s.label.width())).arg(s.columns - 1).arg(mm(s.gap.width()))
                   .arg(mm(l.margins.left()), mm(l.margins.right()), mm(wide), mm(l.paper.width())));
    if (high > l.paper.height() + slack)
        r.fail(QStringLiteral("标签排不下：每列 %1 张 %2 毫米高的标签、%3 个 %4 毫米的间距，加上上下边距 %5 和 %6 毫米，共 %7 毫米，"
                              "比纸高 %8 毫米还高")
                   .arg(s.rows).arg(mm(s.label.height())).arg(s.rows - 1).arg(mm(s.gap.height()))
                   .arg(mm(l.margins.top()), mm(l.margins.bottom()), mm(high), mm(l.paper.height())));

    const QJsonArray items = r.array(o, "items", where, true);
    if (items.isEmpty())
        r.fail(QStringLiteral("“labels.items”中没有要印的内容"));
    for (int i = 0; i < items.size(); ++i) {
        const QString at = QStringLiteral("labels.items 第 %1 项").arg(i + 1);
        const QJsonObject e = r.element(items, i, QStringLiteral("labels.items"));
        LabelItem item;
        const bool barcode = e.contains(QLatin1String("barcode"));
        // The two sides are equal when both keys are there or neither is, so this lets through an
        // item with exactly one of them.
        if (barcode == e.contains(QLatin1String("field")))
            r.fail(QStringLiteral("%1应写出“field”（印文字）或“barcode”（印条码），二者之一").arg(at));
        if (barcode) {
            // The two kinds know different keys: "symbology" and "text" belong to a barcode,
            // "label", "bold" and "align" to a field, and one on the wrong kind is refused.
            r.onlyKeys(e, at, {"barcode", "at", "size", "symbology", "text", "font_size"});
            item.kind = LabelItem::Kind::Barcode;
            item.field = r.field(r.table(), r.text(e, "barcode", at), at);
            item.symbology = r.text(e, "symbology", at, QStringLiteral("code128"));
            if (item.symbology != u"code128" && item.symbology != u"ean13" && item.symbology != u"qr")
                r.fail(QStringLiteral("%1：不认识的条码“%2”（可用 code128、ean13、qr）").arg(at, item.symbology));
            item.humanText = r.truth(e, "text", at, true);
        } else {
            r.onlyKeys(e, at, {"field", "label", "at", "size", "font_size", "bold", "align"});
            item.field = r.field(r.table(), r.text(e, "field", at), at);
            item.prefix = r.text(e, "label", at, QString());
            item.bold = r.truth(e, "bold", at, false);
            const QString align = r.text(e, "align", at, QStringLiteral("left"));
            if (align == u"left")
                item.align = Qt::AlignLeft;
            else if (align == u"center")
                item.align = Qt::AlignHCenter;
            else if (align == u"right")
                item.align = Qt::AlignRight;
            else
                r.fail(QStringLiteral("%1：“align”应是 \"left\"、\"center\" 或 \"right\"").arg(at));
        }
        // An item without a size of its own takes the layout's font size.
        item.points = r.number(e, "font_size", at, l.fontPoints, 4, 72);
        const QSizeF origin = pair(r, e, "at", at, std::nullopt, 0, 2000);
        const QSizeF size = pair(r, e, "size", at, std::nullopt, 0.5, 2000);
        // pair() hands back a QSizeF for either use, so the origin's width is x and its height is
        // y, counted from the label's own corner and not from the paper's.
        item.box = QRectF(origin.width(), origin.height(), size.width(), size.height());
        if (item.box.right() > s.label.width() + slack || item.box.bottom() > s.label.height() + slack)
            r.fail(QStringLiteral("%1超出了标签：它到 %2 × %3 毫米，标签只有 %4 × %5 毫米")
                       .arg(at, mm(item.box.right()), mm(item.box.bottom()), mm(s.label.width()), mm(s.label.height())));
        s.items.push_back(item);
    }
    return s;
}

} // namespace

QPointF LabelSheet::at(int cell, const QMarginsF& margins) const
{
    // Cells count from 0, left to right and then down: with 3 columns, cell 4 is row 1, column 1.
    // The cell is not held against the number of rows, so the caller must keep it below rows *
    // columns.
    const int row = cell / columns, column = cell % columns;
    return QPointF(margins.left() + column * (label.width() + gap.width()), margins.top() + row * (label.height() + gap.height()));
}

bool Layout::hasTotals() const
{
    // One column with a total is enough. Geometry asks this before it keeps room for a page total,
    // so a page total label alone takes up no space.
    for (const Column& c : columns)
        if (c.total)
            return true;
    return false;
}

namespace {
QString& layoutFolder()
{
    // One setting for the whole program, handed out by reference so that setLayoutFolder can
    // assign to it. Empty means that none was set.
    static QString folder;
    return folder;
}
} // namespace

QString layoutFile(const QString& name)
{
    const QString folder = layoutFolder().isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("report"))
                                                    : layoutFolder();
    return QDir(folder).filePath(name + QStringLiteral(".json"));
}

std::vector<std::pair<QString, QString>> labelLayouts(const db::TableDef& table)
{
    std::vector<std::pair<QString, QString>> out;
    // The name "x" stands for no file: only the folder of the path is wanted, so that the choice
    // between the set folder and the default stays in layoutFile.
    const QDir folder = QFileInfo(layoutFile(QStringLiteral("x"))).dir();
    for (const QFileInfo& f : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        try {
            const Layout l = Layout::load(f.filePath(), table);
            // A report layout of this table loads without a fault too; it is told apart by having
            // no labels.
            if (l.labels)
                out.emplace_back(f.completeBaseName(), l.title);
        } catch (const LayoutError&) {
            // A label layout with a fault stays on the list, so that choosing it says what is
            // wrong rather than the layout vanishing without a word; the report layouts of the
            // other tables, and files that are not layouts at all, are left out.
            QFile file(f.filePath());
            // The same limit as in load, so that a file refused there for its size is not read
            // here either.
            if (f.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            const QJsonDocument doc = QJsonDocument::fromJson(bytes);
            // Text that does not parse leaves no object to ask, so the raw bytes are searched for
            // the quoted key instead.
            const bool labels = doc.isObject() ? doc.object().contains(QLatin1String("labels")) : bytes.contains("\"labels\"");
            if (!labels)
                continue;
            // For text that does not parse the object is empty and so is the title; the file name
            // then stands in for it.
            QString title = doc.object().value(QLatin1String("title")).toString();
            if (title.isEmpty())
                title = f.fileName();
            out.emplace_back(f.completeBaseName(), title + QStringLiteral("（格式文件有误）"));
        }
    }
    return out;
}

void setLayoutFolder(const QString& folder)
{
    // An empty folder brings back the default, "report" beside the program. Layouts already loaded
    // are not touched.
    layoutFolder() = folder;
}

Layout Layout::load(const QString& file, const db::TableDef& table)
{
    const QString shown = QDir::toNativeSeparators(file);
    QFile f(file);
    if (!f.exists())
        throw LayoutError(QStringLiteral("找不到报表格式文件 %1。").arg(shown));
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(QStringLiteral("报表格式文件 %1 无法读取：%2。").arg(shown, f.errorString()));
    // A layout is a few kilobytes; anything far larger is not one.
    if (f.size() > 1024 * 1024)
        throw LayoutError(QStringLiteral("报表格式文件 %1 有误：文件太大，不是报表格式。").arg(shown));
    const QByteArray bytes = f.readAll();
    // readAll() returns what it got even when reading broke off, so the error has to be asked for;
    // a cut text would otherwise be reported as a fault in the JSON.
    if (f.error() != QFileDevice::NoError)
        throw LayoutError(QStringLiteral("报表格式文件 %1 无法读取：%2。").arg(shown, f.errorString()));
    return parse(bytes, file, table);
}

// The path serves only for messages and for the layout's name; nothing is read from it here, so
// the text may come from elsewhere.
Layout Layout::parse(const QByteArray& json, const QString& file, const db::TableDef& table)
{
    Reader r(file, table);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError) {
        // The place of the fault as an editor shows it: line and column.
        const QByteArray before = json.left(err.offset);
        const int line = int(before.count('\n')) + 1;
        // The offset counts bytes while an editor counts characters, so the part of the line
        // before the fault is decoded first: after two Chinese characters, six bytes, the column
        // is 3. On the first line lastIndexOf gives -1 and the part starts at 0.
        const int column = int(QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1)).size()) + 1;
        r.fail(QStringLiteral("第 %1 行第 %2 列%3").arg(line).arg(column).arg(parseErrorText(err.error)));
    }
    if (!doc.isObject())
        r.fail(QStringLiteral("内容应是用 { } 括起来的一组项"));
    const QJsonObject top = doc.object();
    // The key "labels" alone decides the kind of layout, and with it which other keys are allowed:
    // a label layout that also has "columns" is refused.
    const bool labels = top.contains(QLatin1String("labels"));
    if (labels)
        r.onlyKeys(top, {}, {"title", "table", "paper", "font", "labels"});
    else
        r.onlyKeys(top, {}, {"title", "table", "paper", "font", "line_height", "page_head", "voucher", "columns", "page_total",
                             "grand_total", "page_number", "print_date"});

    Layout l;
    l.file = file;
    l.name = QFileInfo(file).completeBaseName();
    l.title = r.text(top, "title", {});
    const QString tableName = r.text(top, "table", {});
    // Tested before any field is looked up, so that a layout of another table is named as such and
    // not reported as a row of missing fields.
    if (tableName != table.qname())
        r.fail(QStringLiteral("它是表 %1 的格式，这份报表列的是表 %2").arg(tableName, table.qname()));
    // Only the address is kept: the table must outlive the Layout.
    l.table = &table;

    const QJsonObject paper = r.object(top, "paper", {}, false);
    r.onlyKeys(paper, QStringLiteral("paper"), {"size", "orientation", "margins"});
    QSizeF size = paperSize(r, paper);
    const QString orientation = r.text(paper, "orientation", QStringLiteral("paper"), QStringLiteral("portrait"));
    if (orientation == QLatin1String("landscape"))
        l.landscape = true;
    else if (orientation != QLatin1String("portrait"))
        r.fail(QStringLiteral("“paper.orientation”应是 \"portrait\"（竖放）或 \"landscape\"（横放）"));
    // The orientation wins over the order in which the sides were written: a size of 200 × 100
    // without an orientation counts as portrait and becomes 100 × 200. For such paper to stay wide
    // the file has to say "landscape".
    if (l.landscape != (size.width() > size.height()))
        size.transpose();
    l.paper = size;
    const QJsonArray margins = r.array(paper, "margins", QStringLiteral("paper"), false);
    // An empty list counts as a missing one and takes the default margins.
    if (margins.isEmpty()) {
        l.margins = QMarginsF(12, 10, 12, 10);
    } else {
        if (margins.size() != 4)
            r.fail(QStringLiteral("“paper.margins”应是四个数：左、上、右、下（毫米）"));
        double m[4];
        for (int i = 0; i < 4; ++i) {
            if (!margins.at(i).isDouble() || margins.at(i).toDouble() < 0 || margins.at(i).toDouble() > 100)
                r.fail(QStringLiteral("“paper.margins”应是四个 0 到 100 之间的数：左、上、右、下（毫米）"));
            m[i] = margins.at(i).toDouble();
        }
        l.margins = QMarginsF(m[0], m[1], m[2], m[3]);
    }

    const QJsonObject font = r.object(top, "font", {}, false);
    r.onlyKeys(font, QStringLiteral("font"), {"family", "size"});
    l.fontFamily = r.text(font, "family", QStringLiteral("font"), QStringLiteral("WenQuanYi Micro Hei"));
    l.fontPoints = r.number(font, "size", QStringLiteral("font"), 9, 5, 24);
    l.lineHeight = r.number(top, "line_height", {}, 6, 3, 30);
    // Labels end here: they have no page head and no columns, and Geometry, which divides the
    // width by the sum of the columns' widths, is not built for them.
    if (labels) {
        l.companyName = false;
        l.labels = labelSheet(r, r.object(top, "labels", {}, true), l);
        return l;
    }

    const QJsonObject head = r.object(top, "page_head", {}, false);
    r.onlyKeys(head, QStringLiteral("page_head"), {"company_name", "company_details"});
    l.companyName = r.truth(head, "company_name", QStringLiteral("page_head"), true);
    const db::TableDef& company = db::schema::table(db::tables::bdwdy);
    const QJsonArray details = r.array(head, "company_details", QStringLiteral("page_head"), false);
    for (int i = 0; i < details.size(); ++i) {
        if (!details.at(i).isString())
            r.fail(QStringLiteral("“page_head.company_details”应是表 tabbdwdy 的字段名的列表"));
        // These names are looked up in the company table, not in the table the report lists.
        l.companyDetails.push_back(r.field(company, details.at(i).toString(), QStringLiteral("page_head.company_details")));
    }

    const QJsonArray columns = r.array(top, "columns", {}, true);
    if (columns.isEmpty())
        r.fail(QStringLiteral("“columns”中没有列"));
    for (int i = 0; i < columns.size(); ++i) {
        const QString where = QStringLiteral("columns 第 %1 列").arg(i + 1);
        const QJsonObject c = r.element(columns, i, QStringLiteral("columns"));
        r.onlyKeys(c, where, {"field", "heading", "width", "total"});
        Column col;
        const QString fieldName = r.text(c, "field", where);
        col.field = r.field(table, fieldName, where);
        // The kind comes from the table definition, not from the file, so the test on totals below
        // judges the real field.
        col.kind = table.fields[size_t(col.field)].kind;
        col.heading = r.text(c, "heading", where, fieldName);
        // A share, not millimetres: Geometry scales the widths to fill the body, so 10, 20 and 20
        // on 186 mm give 37.2, 74.4 and 74.4. The lower bound keeps their sum above zero.
        col.width = r.number(c, "width", where, 10, 0.5, 1000);
        col.total = r.truth(c, "total", where, false);
        if (col.total && col.kind != db::Kind::Number)
            r.fail(QStringLiteral("%1：字段“%2”不是数，不能合计").arg(where, fieldName));
        l.columns.push_back(col);
    }

    const QJsonObject voucher = r.object(top, "voucher", {}, false);
    // An empty object counts as no voucher rather than one without its title and key; l.voucher
    // stays unset and the report is not grouped.
    if (!voucher.isEmpty()) {
        const QString where = QStringLiteral("voucher");
        r.onlyKeys(voucher, where, {"title", "key", "fields", "total"});
        Voucher v;
        v.title = r.text(voucher, "title", where);
        v.key = r.field(table, r.text(voucher, "key", where), QStringLiteral("voucher.key"));
        const QJsonArray fields = r.array(voucher, "fields", where, false);
        for (int i = 0; i < fields.size(); ++i) {
            const QString at = QStringLiteral("voucher.fields 第 %1 项").arg(i + 1);
            const QJsonObject f = r.element(fields, i, QStringLiteral("voucher.fields"));
            r.onlyKeys(f, at, {"label", "field"});
            HeadField h;
            const QString fieldName = r.text(f, "field", at);
            h.field = r.field(table, fieldName, at);
            h.label = r.text(f, "label", at, fieldName);
            v.fields.push_back(h);
        }
        v.totalLabel = r.text(voucher, "total", where, QStringLiteral("本单合计"));
        l.voucher = v;
    }

    // An empty label means no such total, and Geometry then keeps no room for it.
    l.pageTotalLabel = r.text(top, "page_total", {}, QString());
    l.grandTotalLabel = r.text(top, "grand_total", {}, QString());
    // The {page} and {date} marks stay in the text as written; their spelling is not checked here.
    l.pageNumberText = r.text(top, "page_number", {}, QStringLiteral("第 {page} 页"));
    l.printDateText = r.text(top, "print_date", {}, QStringLiteral("打印日期：{date}"));

    // The paper must hold, between its head and foot, at least one voucher of one line with its
    // total and the report's total; a layout that cannot would print nothing of use.
    const Geometry g(l);
    if (g.bodyWidth() < 40)
        r.fail(QStringLiteral("纸张去掉左右边距后太窄"));
    // Geometry was built from the finished layout, so this weighs everything read above, the rows
    // of voucher fields included. With the defaults (A4, 9 points, no totals, no voucher) about
    // 251 mm of body stand against a smallest unit of 12 mm.
    if (g.bodyHeight() < g.smallestUnit())
        r.fail(QStringLiteral("纸张去掉上下边距、页头和页脚后放不下一张单据"));
    return l;
}

} // namespace report

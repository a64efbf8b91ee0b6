/*
 * Holds the topic tree of the help browser as a fixed table and turns the help data file into a
 * map from topic name to lines. A topic's name is the link between the two: the names in the tree
 * have to be spelt exactly as the "@" lines of the file for a text to be found. Tree and program
 * texts are built on first use and then kept, so references to them stay valid while the program
 * runs.
 */
#include "form/helptopics.h"

#include <QFile>
#include <QStringDecoder>

namespace form::help {

namespace {

Topic topic(const char16_t* name, const char* formName)
{
    return {QString::fromUtf16(name), QString::fromLatin1(formName)};
}

} // namespace

// The icon numbers 1 to 7 follow the order of the groups, and the form names here are what
// topicOfForm() compares with.
const std::vector<Group>& tree()
{
    static const std::vector<Group> t = {
        {QStringLiteral("日常业务"), QStringLiteral("rcyw"), 1,
         {topic(u"出库登记", "chukudj"), topic(u"入库登记", "rukudj"), topic(u"出库退货", "chukuth"),
          topic(u"入库退货", "rukuth")}, {}},
        {QStringLiteral("库存管理"), QStringLiteral("kcgl"), 2,
         {topic(u"库存查询", "kcquery"), topic(u"库存盘点", "kcpandian")}, {}},
        {QStringLiteral("查询统计"), QStringLiteral("cxtj"), 3,
         {topic(u"出库查询", "chukuquery"), topic(u"入库查询", "rukuquery"), topic(u"出库退货查询", "ckthquery"),
          topic(u"入库退货查询", "rkthquery")}, {}},
        {QStringLiteral("报表管理"), QStringLiteral("bbgl"), 4,
         {topic(u"出库报表", "chukureports"), topic(u"入库报表", "rukureports"), topic(u"库存报表", "kcreports")}, {}},
        // The company information has no topic of its own.
        {QStringLiteral("基础信息管理"), QStringLiteral("jcxxgl"), 5,
         {topic(u"商品信息", "spmanage"), topic(u"员工信息", "ygmanage"), topic(u"客户信息", "khmanage"),
          topic(u"供应商信息", "gysmanage")}, {}},
        {QStringLiteral("系统管理"), QStringLiteral("sysgl"), 6,
         {topic(u"操作员管理", "modifypassword"), topic(u"权限管理", "fpurview"), topic(u"数据备份", "databasebak"),
          topic(u"数据恢复", "databasebackup")}, {}},
        // "帮助" describes the help menu: the browser itself and the About box.
        {QStringLiteral("帮助"), QString(), 7, {}, {QStringLiteral("help"), QStringLiteral("about")}},
    };
    return t;
}

// A group without topics counts as a topic itself. The table above gives 22 names: 21 from the six
// groups and "帮助".
QStringList topicNames()
{
    QStringList out;
    for (const Group& g : tree()) {
        if (g.topics.empty())
            out << g.name;
        for (const Topic& t : g.topics)
            out << t.name;
    }
    return out;
}

// Form names are compared exactly. "chukuth" gives "出库退货", while "about" is found through the
// formNames of the last group and gives "帮助".
std::optional<QString> topicOfForm(const QString& formName)
{
    if (formName.isEmpty())
        return std::nullopt;
    for (const Group& g : tree()) {
        if (g.formNames.contains(formName))
            return g.name;
        for (const Topic& t : g.topics)
            if (t.formName == formName)
                return t.name;
    }
    return std::nullopt;
}

// An unknown topic and a topic without lines both give an empty string; has() tells them apart.
QString Texts::text(const QString& topic) const
{
    auto it = lines.find(topic);
    return it == lines.end() ? QString() : it->second.join(QStringLiteral("\r\n"));
}

Texts readTexts(const QString& path)
{
    Texts t;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        t.error = QStringLiteral("帮助文件 %1 无法打开（%2）。").arg(path, f.errorString());
        return t;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        t.error = QStringLiteral("帮助文件 %1 无法读取（%2）。").arg(path, f.errorString());
        return t;
    }
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    const QString all = decode(bytes);
    if (decode.hasError()) {
        t.error = QStringLiteral("帮助文件 %1 已损坏：不是 UTF-8 文本。").arg(path);
        return t;
    }

    // Points into the map's own node, which std::map leaves in place when further topics are
    // added.
    QStringList* current = nullptr;
    const QStringList fileLines = all.split(u'\n');
    for (qsizetype i = 0; i < fileLines.size(); ++i) {
        QString line = fileLines[i];
        if (line.endsWith(u'\r')) // a file saved with CR LF line ends
            line.chop(1);
        // Counted from 1 and before blank lines and remarks are skipped, so it agrees with an
        // editor's line number.
        const int number = int(i) + 1;
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'@')) {
            const QString name = line.mid(1).trimmed();
            if (name.isEmpty()) {
                t.error = QStringLiteral("帮助文件 %1 第 %2 行：主题没有名称。").arg(path).arg(number);
                break;
            }
            if (t.has(name)) {
                t.error = QStringLiteral("帮助文件 %1 第 %2 行：主题“%3”出现了两次。").arg(path).arg(number).arg(name);
                break;
            }
            // Creates the entry at once, so a topic with no lines after it still exists and its
            // repetition is noticed.
            current = &t.lines[name];
            continue;
        }
        if (!current) {
            t.error = QStringLiteral("帮助文件 %1 第 %2 行：第一个主题之前不应有文字。").arg(path).arg(number);
            break;
        }
        // Trailing blanks are an editor's leftovers; leading ones indent a note.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        current->append(line);
    }
    // All or nothing: topics read before the faulty line are dropped as well.
    if (!t.ok())
        t.lines.clear();
    return t;
}

QString textsPath()
{
    return QStringLiteral(":/help/helptopics.txt");
}

const Texts& texts()
{
    static const Texts t = readTexts(textsPath());
    return t;
}

} // namespace form::help

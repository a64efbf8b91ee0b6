#pragma once
// The topics of the help browser: the two-level tree that mirrors the main menu (groups with
// their keys and icons, the topics under each, "帮助" last at the root as a topic of its own),
// and the topic texts, which live in one data file compiled into the program
// (form/helptopics.txt). A topic's text is its lines joined by a carriage return and line feed.

#include <QIcon>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace form::help {

struct Topic {
    QString name;     // the node's text, also the topic's name in the data file
    QString formName; // the screen the topic describes, for F1
};

struct Group {
    QString name;  // the node's text
    QString key;   // empty for "帮助"
    int icon;      // 1 to 7 in the image list
    std::vector<Topic> topics; // empty for "帮助", which is a topic itself
    QStringList formNames;     // for "帮助": the screens it describes
};

// Every topic node shares this icon of the image list.
constexpr int kTopicIcon = 8;
constexpr int kIconCount = 8;

// The tree, in order.
const std::vector<Group>& tree();
// Every topic name in tree order ("帮助" last).
QStringList topicNames();
// The topic that describes the screen with this form name, if it has one.
std::optional<QString> topicOfForm(const QString& formName);

// The image list: icon n (1 to 8).
const QIcon& icon(int n);

// The topic texts as read from a data file: each topic's lines in order, or why the file could
// not be used.
struct Texts {
    std::map<QString, QStringList> lines;
    QString error; // empty when the file was read

    bool ok() const { return error.isEmpty(); }
    bool has(const QString& topic) const { return lines.count(topic) == 1; }
    // The topic's lines joined by CR LF.
    QString text(const QString& topic) const;
};

// The data file's format: a line "@名称" begins a topic and the lines after it, as they stand
// (leading blanks kept for indented notes), are its text; blank lines and lines that begin with
// "#" are left out. A file that cannot be read, is not UTF-8, has text before its first topic or
// a topic twice gives a Texts whose error names the file and the line.
Texts readTexts(const QString& path);
// The program's own data file, read once.
const Texts& texts();
// Where the program's own data file is.
QString textsPath();

} // namespace form::help

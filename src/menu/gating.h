#pragma once
// The main menu as a table: its seven groups, their commands in list order with the separators,
// and the condition under which each entry is greyed. Whether an entry can be chosen is a pure
// function of the rights level `purview` and the right flags; the menu checks nothing else.

#include "session/session.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace menu {

enum class Group { Daily = 1, Stock, Query, Reports, Basic, System, Help };

// When a group or a command is greyed.
enum class Gate {
    Never,           // always available
    AboveTwoNotFour, // purview > 2 and purview != 4
    AboveOneNotFour, // purview > 1 and purview != 4
    AboveFourOrFlag, // purview > 4 or the flag false
    FlagOnly,        // the flag false
    NoneOf,          // none of the commands in `anyOf` can be chosen
};

struct GroupDef {
    Group group;
    QString prompt; // with "&" before the access key
    QString objectName;
    Gate gate;
};

// The command that ends the program; every other command is the form name of its screen.
inline const QString kQuit = QStringLiteral("myquit");

struct Entry {
    Group group = Group::Daily;
    bool separator = false;
    QString prompt;   // with "&" before the access key
    QString command;  // form name, or kQuit
    Gate gate = Gate::Never;
    app::Right flag = app::Right::pckdj; // for the gates that test a flag
    QString shortcutText; // shown beside the prompt
    std::vector<QString> anyOf; // for NoneOf: the commands whose rights this one follows
};

const std::vector<GroupDef>& groups();
// Every command and separator, group by group, in list order.
const std::vector<Entry>& entries();
// The commands only, in menu order.
std::vector<QString> commands();
std::optional<Entry> find(const QString& command);

bool groupEnabled(Group g, const app::LoginValues& v);
// The command's own condition, its group aside.
bool commandEnabled(const QString& command, const app::LoginValues& v);
// Whether the command can be chosen: its group is enabled and so is the command.
bool isEnabled(const QString& command, const app::LoginValues& v);

// The tables the import may fill: those whose record screens the operator may open.
std::vector<std::string_view> importableTables(const app::LoginValues& v);

} // namespace menu

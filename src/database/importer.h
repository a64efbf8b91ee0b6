#pragma once
// Importing goods, customers, suppliers or employees from a spreadsheet, without widgets.
//
// Three steps. The user maps the sheet's columns to the table's fields (guessMapping() proposes a
// mapping from the names in the first row). dryRun() then tells, row by row, what the import would
// do: add a record, change the record of the same code, leave it as it is, or refuse the row and
// why; it reads the table and writes nothing. write() at last writes the additions and changes of
// a dry run in one transaction: all of them or, on any failure or a cancel, none.
//
// Imported rows are what the record screens would have saved from the same values typed in:
// texts trimmed of blanks (and of line breaks where the screen's box has one line), numbers
// through the "999999.99" mask, dates of real days, codes of the screens' form (the prefix and
// five digits), drawn for rows without one as 添加 draws them.

#include "database/mastercode.h"
#include "database/row.h"
#include "database/spreadsheet.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace db {

class Store;

namespace import {

// A table the import can fill.
struct Target {
    std::string_view table;
    const mastercode::Rule* code;
    QString title;                           // "商品信息", as the menu names its screen
    std::vector<std::string_view> multiLine; // text fields whose box takes several lines
};
// Goods, employees, customers and suppliers, in the menu's order.
const std::vector<Target>& targets();
const Target* targetOf(std::string_view table);

// For each field of the table, in field order, the column of the sheet it takes its value from
// (-1: none; the field keeps its stored value, or is blank in an added record).
using Mapping = std::vector<int>;
// A column whose name is the field's name (blanks and a closing colon aside), or one of the
// usual other names of it ("编号", "名称", "电话号码" ...), each column for one field at most.
Mapping guessMapping(const Target& target, const QStringList& header);

enum class LongText {
    Refuse, // a text longer than its field refuses the row
    Cut,    // it is cut to the field's width, and the row says so
};

struct Options {
    LongText longText = LongText::Refuse;
    // A row without a code is given the next code, as 添加 would; otherwise it is refused.
    bool drawCodes = true;
    // Reads a date as the program's date boxes take it typed (month.day.year); besides it the
    // import takes YYYY-MM-DD, YYYY/M/D, YYYY.M.D and YYYY年M月D日.
    std::function<std::optional<QDate>(const QString&)> typedDate;
};

enum class Outcome {
    Add,    // a new record
    Change, // the record with the same code gets the file's values
    Same,   // the record with the same code already holds them: nothing to write
    Refuse, // not imported; the reasons say why
};

struct RowPlan {
    int rowNumber = 0; // in the file, as the user sees it
    Outcome outcome = Outcome::Refuse;
    QString code;
    bool codeDrawn = false;
    QStringList reasons;      // a refusal: why
    QStringList notes;        // what was done to the values of a row imported all the same (texts cut)
    std::vector<int> changed; // a change: the fields it changes
    Row row;                  // what is written: the new record, or the stored one with the file's values
    Row before;               // a change: the stored record as the dry run read it
};

struct Plan {
    const Target* target = nullptr;
    std::vector<RowPlan> rows; // rows of the file that hold anything, in file order
    int count(Outcome o) const;
};

// Called now and then with the share done (0 to 1); false stops the work.
using Progress = std::function<bool(double done)>;

// Reads the table and tells what importing the sheet would do; writes nothing. nullopt when the
// progress callback stopped it. Throws db::Error when the table cannot be read.
std::optional<Plan> dryRun(Store& store, const Target& target, const spreadsheet::Sheet& sheet, const Mapping& mapping,
                           const Options& options, const Progress& progress = {});

struct Written {
    int added = 0;
    int changed = 0;
};
// Writes the additions and changes of a dry run in one transaction. Each row is checked first
// against the table as it is now: a code to add must still be free, a record to change still as
// the dry run read it; otherwise Error Other says that the data changed since, and nothing is
// written. nullopt, with nothing written, when the progress callback stopped it. Throws db::Error
// (busy, disk full ...) with nothing written.
std::optional<Written> write(Store& store, const Plan& plan, const Progress& progress = {});

// The name a column goes by in the dialog: its name in the first row, or "第3列" when it has none.
QString columnName(const QStringList& header, int column);

} // namespace import
} // namespace db

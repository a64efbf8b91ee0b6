#pragma once
// A report layout: which columns a printout has, their headings and widths, how its lines are
// grouped into vouchers, which totals it carries, and its paper. Layouts are files of our own
// (JSON, described in docs/reports.md) read at run time from the folder `report` beside the
// program, so that a column is added by editing a file, not the program. A layout that is
// missing, cannot be parsed or names what the table does not have is refused as a whole, with a
// message naming the file; nothing is printed from it.

#include "database/schema.h"

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace report {

class LayoutError : public std::runtime_error {
public:
    explicit LayoutError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    // In Chinese, naming the file, ready for a stop box.
    const QString& message() const { return message_; }

private:
    QString message_;
};

// One column of the table of lines.
struct Column {
    int field = 0;          // the field's place in the table
    db::Kind kind = db::Kind::Text;
    QString heading;
    double width = 1;       // share of the line's width, against the other columns' shares
    bool total = false;     // summed in the voucher, page and report totals (number fields)
};

// A field shown in a voucher's head: "票号：2003-07-17ckd0001".
struct HeadField {
    QString label;
    int field = 0;
};

// Lines grouped into vouchers: consecutive lines with the same key are one voucher, printed
// under a head of its own and closed by its total.
struct Voucher {
    QString title;              // "出库单"
    int key = 0;                // the field that tells one voucher from the next (its ticket number)
    std::vector<HeadField> fields;
    QString totalLabel;         // "本单合计"
};

struct Layout {
    QString name;               // "chuku"
    QString file;               // the file it was read from
    QString title;              // the report's own title, in each page's head
    const db::TableDef* table = nullptr;

    QSizeF paper;               // millimetres, as the paper is turned (landscape: wider than high)
    bool landscape = false;
    QMarginsF margins;          // millimetres

    QString fontFamily;
    double fontPoints = 9;
    double lineHeight = 6;      // millimetres, of every line of the table

    // The page head: the business's name and, beneath it, these fields of tabbdwdy.
    bool companyName = true;
    std::vector<int> companyDetails; // fields of tabbdwdy

    std::optional<Voucher> voucher;
    std::vector<Column> columns;
    QString pageTotalLabel;     // empty: no page totals
    QString grandTotalLabel;    // empty: no total at the end
    QString pageNumberText;     // "第 {page} 页"
    QString printDateText;      // "打印日期：{date}"

    bool hasTotals() const;

    // Reads and checks a layout file. `table` is the table the report runs over: a layout written
    // for another table is refused. Throws LayoutError.
    static Layout load(const QString& file, const db::TableDef& table);
    // The same, over the file's contents.
    static Layout parse(const QByteArray& json, const QString& file, const db::TableDef& table);
};

// The file of a named layout: report/<name>.json beside the program.
QString layoutFile(const QString& name);
// Takes the layouts from another folder (tests and the screenshot tool); empty: beside the program.
void setLayoutFolder(const QString& folder);

} // namespace report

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
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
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

// One thing printed on every label: a field's value as text, or a field's value as a barcode.
// Places and sizes are millimetres from the label's top-left corner.
struct LabelItem {
    enum class Kind { Text, Barcode };
    Kind kind = Kind::Text;
    int field = 0;
    QRectF box;
    // Text: a label before the value ("零售价：￥"), the type and its alignment.
    QString prefix;
    double points = 8;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    // Barcode: its kind ("code128", "ean13", "qr") and whether the code is printed beneath it.
    QString symbology = QStringLiteral("code128");
    bool humanText = true;
};

// A sheet of labels: rows × columns labels of one size, the gaps between them, from the paper's
// margins on; a roll label printer's single label is a sheet of one. Each row of the selection
// fills the next label, row by row across the sheet.
struct LabelSheet {
    int rows = 1;
    int columns = 1;
    QSizeF label;         // millimetres
    QSizeF gap;           // between columns, between rows
    bool outline = false; // a thin frame printed round each label, for plain paper to be cut
    // One label for each value of this field (a storage location) instead of one for each row:
    // the first row of each run of rows with the same value stands for it, rows with it blank none.
    int distinct = -1;
    std::vector<LabelItem> items;

    int perPage() const { return rows * columns; }
    // The top-left corner of the label at place `cell` (0-based) of a page, in millimetres.
    QPointF at(int cell, const QMarginsF& margins) const;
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
    // A layout of labels rather than of a table: no page head, columns or totals.
    std::optional<LabelSheet> labels;

    bool hasTotals() const;

    // Reads and checks a layout file. `table` is the table the report runs over: a layout written
    // for another table is refused. Throws LayoutError.
    static Layout load(const QString& file, const db::TableDef& table);
    // The same, over the file's contents.
    static Layout parse(const QByteArray& json, const QString& file, const db::TableDef& table);
};

// The label layouts of the report folder (those with "labels"), by file name: the name and the
// title of each; one with a fault is listed with "（格式文件有误）" after its title, and refused
// with the fault when it is used.
std::vector<std::pair<QString, QString>> labelLayouts(const db::TableDef& table);

// The file of a named layout: report/<name>.json beside the program.
QString layoutFile(const QString& name);
// Takes the layouts from another folder (tests and the screenshot tool); empty: beside the program.
void setLayoutFolder(const QString& folder);

} // namespace report

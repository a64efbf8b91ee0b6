#pragma once
// The tables of the data directory, declared once. The DDL, the positional writes
// and the checks of an opened data directory all come from this declaration.

#include <QString>

#include <string_view>
#include <vector>

namespace db {

enum class Kind { Text, Number, Date, Logical };

// The two database files of a data directory.
enum class Container { Parts, Info };

struct FieldDef {
    std::string_view name;
    Kind kind;
    int width = 0; // characters, for text fields
    // A longer value is refused rather than cut (a stored password hash must stay whole).
    bool mustFit = false;
    // A column of the program's own, stored and read with the row but never shown: it follows the
    // table's own fields and takes no part in the positional writes between tables.
    bool hidden = false;

    QString qname() const { return QString::fromUtf8(name.data(), qsizetype(name.size())); }
};

struct TableDef {
    std::string_view name;
    Container container;
    std::vector<FieldDef> fields;
    // The orders that screens set and step through (index tags), in stroke order.
    std::vector<std::string_view> tags;
    // Further text fields kept in stroke order for a quick largest value or lookup.
    std::vector<std::string_view> keyedExtra;
    // Fields with a plain index for range and equality searches (dates, ticket numbers).
    std::vector<std::string_view> plainIndexes;
    // Rows are only ever added, at the end (the registers): a view of the table counts again only
    // the rows past the last one it counted.
    bool growsAtEndOnly = false;

    int indexOf(std::string_view field) const; // -1 when the table has no such field
    // The fields shown in grids and written by position: all but the hidden ones at the end.
    int shownFields() const;
    const FieldDef& field(std::string_view field) const; // throws std::logic_error
    bool isKeyed(std::string_view field) const; // kept in stroke order (tag or extra)
    std::vector<std::string_view> keyedFields() const;
    QString qname() const { return QString::fromUtf8(name.data(), qsizetype(name.size())); }
};

namespace schema {

// Bumped whenever the declaration changes the stored form.
inline constexpr int version = 1;
// Marks a file as one of ours (PRAGMA application_id).
inline constexpr int applicationId = 0x41524456; // "ARDV"

// The width of 密码 holds a whole libsodium password hash string.
inline constexpr int passwordWidth = 128;

const std::vector<TableDef>& tables();
const TableDef& table(std::string_view name); // throws std::logic_error for an unknown name
const TableDef* find(std::string_view name);

// The file name of a container inside the data directory.
QString fileName(Container c);
// The schema name a container is attached under on a connection ("main" or "infodb").
const char* attachName(Container c);

// The hidden column that holds the stroke-order sort key of a keyed field.
QString sortKeyColumn(std::string_view field);

// The hidden column of a staging table that names the screen that staged the line.
inline constexpr std::string_view ownerField = "_owner";

// The twenty-one right flags of tabpurview, in field order.
const std::vector<std::string_view>& rightFields();

} // namespace schema

// Table names, so that a typo is a compile error rather than a run-time one.
namespace tables {
inline constexpr std::string_view purview = "tabpurview";
inline constexpr std::string_view kh = "tabkh";
inline constexpr std::string_view gys = "tabgys";
inline constexpr std::string_view yginfo = "tabyginfo";
inline constexpr std::string_view spinfo = "tabspinfo";
inline constexpr std::string_view kc = "tabkc";
inline constexpr std::string_view rkdj = "tabrkdj";
inline constexpr std::string_view ckdj = "tabckdj";
inline constexpr std::string_view ckth = "tabckth";
inline constexpr std::string_view rkth = "tabrkth";
inline constexpr std::string_view jsfs = "tabjsfs";
inline constexpr std::string_view bdwdy = "tabbdwdy";
inline constexpr std::string_view lrkdj = "ltabrkdj";
inline constexpr std::string_view lckdj = "ltabckdj";
inline constexpr std::string_view lckth = "ltabckth";
inline constexpr std::string_view lrkth = "ltabrkth";
} // namespace tables

} // namespace db

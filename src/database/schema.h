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
    // Characters, for text fields. Every number field holds Fixed2::kFieldDigits integer digits
    // and two decimals; the store refuses a number past that (value.h).
    int width = 0;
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
    // Rows are only ever added, never changed or removed (the four registers): a row read by its
    // rowid later is the row as it was written.
    bool appendOnly = false;
    // Fields of a register whose distinct values are kept in the table's value dictionary, each
    // with the number of lines that hold it and where those lines lie: a search by any rule on
    // such a field tests the few distinct values, not every line. A field without an index of its
    // own also gets a hidden column with its value's number in the dictionary, and an index on it.
    std::vector<std::string_view> dictionary = {};
    // The dictionary field with about a value a ticket (the ticket number), whose values a search
    // tests in memory rather than in the dictionary (empty: none).
    std::string_view heldValues = {};
    // The tag a register's enquiries list their lines in (empty: stored order). The indexes that
    // find lines also hold that order's sort key, so that the lines they find come in order
    // without reading them.
    std::string_view orderedBy = {};

    int indexOf(std::string_view field) const; // -1 when the table has no such field
    // The fields shown in grids and written by position: all but the hidden ones at the end.
    int shownFields() const;
    const FieldDef& field(std::string_view field) const; // throws std::logic_error
    bool isKeyed(std::string_view field) const; // kept in stroke order (tag or extra)
    bool hasPlainIndex(std::string_view field) const;
    bool inDictionary(std::string_view field) const;
    // Dictionary fields that carry the hidden column of their value's number.
    std::vector<std::string_view> valueIdFields() const;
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
// The hidden column that holds the number of a field's value in the table's value dictionary.
QString valueIdColumn(std::string_view field);
// The value dictionary of a table ("_values_tabrkdj").
QString dictionaryTable(const TableDef& t);

// The names of the indexes: on a keyed field's sort key, on a field itself, on a value number.
QString keyIndexName(const TableDef& t, std::string_view field);
QString plainIndexName(const TableDef& t, std::string_view field);
QString valueIdIndexName(const TableDef& t, std::string_view field);

// The hidden column of a staging table that names the screen that staged the line.
inline constexpr std::string_view ownerField = "_owner";

// The twenty-one right flags of tabpurview, in field order.
const std::vector<std::string_view>& rightFields();

} // namespace schema

// Field names that many places use, so that a typo is a compile error rather than a run-time one.
namespace field {
inline constexpr std::string_view productCode = "产品编号";
inline constexpr std::string_view partNumber = "零件号";
inline constexpr std::string_view productName = "产品名称";
inline constexpr std::string_view model = "车型";
inline constexpr std::string_view origin = "产地";
inline constexpr std::string_view location = "货位";
inline constexpr std::string_view unit = "单位";
inline constexpr std::string_view stockQuantity = "库存数量";
inline constexpr std::string_view purchasePrice = "进价";
inline constexpr std::string_view stockValue = "库存金额";
inline constexpr std::string_view quantity = "数量";
inline constexpr std::string_view amount = "金额";
inline constexpr std::string_view unitPrice = "单价";
inline constexpr std::string_view wholesalePrice = "批发价";
inline constexpr std::string_view retailPrice = "零售价";
inline constexpr std::string_view operatorNumber = "操作员编号";
inline constexpr std::string_view operatorName = "操作员姓名";
inline constexpr std::string_view password = "密码";
inline constexpr std::string_view level = "权限级别";
inline constexpr std::string_view settlement = "结算方式";
inline constexpr std::string_view ticketOperator = "操作员";
inline constexpr std::string_view handler = "经手人";
} // namespace field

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

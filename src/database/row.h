#pragma once
// One row of a table: its values in field order, read and written by field name.

#include "database/schema.h"
#include "database/value.h"

#include <string_view>
#include <vector>

namespace db {

class Row {
public:
    Row() = default;
    // A blank row of the table: empty texts, zero numbers, empty dates, false logicals.
    explicit Row(const TableDef& table);
    // Values in field order: of every field, or of the shown ones (the hidden ones then blank).
    Row(const TableDef& table, std::vector<Value> values);
    // A row as the store read it: a value of every field, each of its field's kind (not checked
    // again; every row read from a table comes through here).
    static Row read(const TableDef& table, std::vector<Value> values, qint64 rowid);

    bool isNull() const { return table_ == nullptr; }
    const TableDef& table() const { return *table_; }
    int size() const { return int(values_.size()); }
    const Value& at(int i) const { return values_.at(size_t(i)); }
    void setAt(int i, Value v);
    const std::vector<Value>& values() const { return values_; }

    const Value& value(std::string_view field) const;
    QString text(std::string_view field) const;
    Fixed2 number(std::string_view field) const;
    QDate date(std::string_view field) const;
    bool logical(std::string_view field) const;
    void set(std::string_view field, Value v);

    // The row's place in its table (0 for a row not read from a table).
    qint64 rowid() const { return rowid_; }
    void setRowid(qint64 id) { rowid_ = id; }

private:
    // Throws std::logic_error when v is not of the kind of field i.
    void checkKind(int i, const Value& v) const;

    const TableDef* table_ = nullptr;
    std::vector<Value> values_;
    qint64 rowid_ = 0;
};

// The blank value of a field's kind.
Value blankValue(Kind k);

} // namespace db

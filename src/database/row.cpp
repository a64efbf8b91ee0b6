/*
 * Keeps one table row as typed values whose positions match the table's field list. A row starts
 * blank, from given values, or from a store read, and access by name is turned into a position
 * through the TableDef. Writes by name or position go through checkKind; read() skips it. The row
 * only points to its TableDef, so that must outlive it.
 */
#include "database/row.h"

#include <stdexcept>
#include <string>

namespace db {

Value blankValue(Kind k)
{
    switch (k) {
    case Kind::Text: return QString();
    case Kind::Number: return Fixed2();
    case Kind::Date: return QDate();
    case Kind::Logical: return false;
    }
    return QString();
}

Row::Row(const TableDef& table) : table_(&table)
{
    values_.reserve(table.fields.size());
    for (auto& f : table.fields)
        values_.push_back(blankValue(f.kind));
}

Row::Row(const TableDef& table, std::vector<Value> values) : table_(&table)
{
    // Values by position are those of the shown fields; hidden ones, when not given, are blank.
    for (size_t i = values.size(); i < table.fields.size() && int(i) >= table.shownFields(); ++i)
        values.push_back(blankValue(table.fields[i].kind));
    // For ltabrkdj, with 18 shown fields and one hidden, 18 values gain a blank text and pass; 17
    // stop the loop above at once and throw here.
    if (values.size() != table.fields.size())
        throw std::logic_error("wrong number of values for " + std::string(table.name));
    // Checked in place and then taken whole: every row read from a table comes through here.
    for (size_t i = 0; i < values.size(); ++i)
        checkKind(int(i), values[i]);
    values_ = std::move(values);
}

Row Row::read(const TableDef& table, std::vector<Value> values, qint64 rowid)
{
    Row r;
    r.table_ = &table;
    r.values_ = std::move(values);
    r.rowid_ = rowid;
    return r;
}

void Row::checkKind(int i, const Value& v) const
{
    // at() throws std::out_of_range for a bad position, a negative one included, since it turns
    // into a huge size_t.
    const FieldDef& f = table_->fields.at(size_t(i));
    bool ok = (f.kind == Kind::Text && std::holds_alternative<QString>(v))
              || (f.kind == Kind::Number && std::holds_alternative<Fixed2>(v))
              || (f.kind == Kind::Date && std::holds_alternative<QDate>(v))
              || (f.kind == Kind::Logical && std::holds_alternative<bool>(v));
    if (!ok)
        throw std::logic_error("wrong kind of value for " + std::string(table_->name) + "." + std::string(f.name));
}

void Row::setAt(int i, Value v)
{
    // Checked before the move, so a refused value leaves the old one in place.
    checkKind(i, v);
    values_[size_t(i)] = std::move(v);
}

const Value& Row::value(std::string_view field) const
{
    int i = table_->indexOf(field);
    if (i < 0)
        table_->field(field); // throws with the name
    return values_[size_t(i)];
}

// No conversion is made: std::get throws std::bad_variant_access when the field is of another
// kind.
QString Row::text(std::string_view field) const { return std::get<QString>(value(field)); }
Fixed2 Row::number(std::string_view field) const { return std::get<Fixed2>(value(field)); }
QDate Row::date(std::string_view field) const { return std::get<QDate>(value(field)); }
bool Row::logical(std::string_view field) const { return std::get<bool>(value(field)); }

void Row::set(std::string_view field, Value v)
{
    int i = table_->indexOf(field);
    if (i < 0)
        table_->field(field); // throws with the name
    setAt(i, std::move(v));
}

} // namespace db

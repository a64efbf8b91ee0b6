/*
 * Reads the letterhead from the first business row and joins layout, rows and paginator into one
 * document.
 */
#include "report/document.h"

#include "database/store.h"

namespace report {

Letterhead Letterhead::read(db::Store& store, const Layout& layout, const QDate& printDate)
{
    Letterhead h;
    h.printDate = printDate;
    const std::vector<db::Row> rows = store.rows(db::tables::bdwdy);
    if (rows.empty())
        return h;
    const db::Row& r = rows.front();
    h.companyName = r.text("单位名称");
    const db::TableDef& t = r.table();
    for (int f : layout.companyDetails) {
        // std::get throws when a listed field does not hold text, so companyDetails may name text
        // fields only.
        const QString value = std::get<QString>(r.at(f));
        if (!value.isEmpty())
            h.details.emplace_back(t.fields[size_t(f)].qname(), value);
    }
    return h;
}

// Members are initialised in declaration order: geometry_ and pages_ are built from the member
// layout_, as the parameter has been moved from.
Document::Document(Layout layout, Letterhead letterhead, std::shared_ptr<RowSource> rows)
    : layout_(std::move(layout)), geometry_(layout_), letterhead_(std::move(letterhead)), rows_(std::move(rows)),
      pages_(layout_, geometry_, *rows_)
{
    // Addresses are compared, so an equal copy of the table definition does not pass.
    if (&rows_->table() != layout_.table)
        throw std::logic_error("a layout runs over rows of its own table");
}

} // namespace report

#include "report/rowsource.h"

#include "database/store.h"

#include <algorithm>

namespace report {

ResultRows::ResultRows(db::ResultSet rows) : rows_(std::move(rows)), table_(rows_.table())
{
    if (!table_)
        throw std::logic_error("a report's result set must be of a table");
}

std::vector<db::Row> ResultRows::read(qint64 first, int n)
{
    if (table_->appendOnly)
        return StreamedRows::read(first, n);
    if (first < 0 || first > std::numeric_limits<int>::max())
        return {};
    return rows_.rowsAt(int(first), n);
}

std::optional<qint64> ResultRows::size()
{
    // Waits for the set's gathering to end, which a whole read of it does anyway.
    return rows_.count();
}

StreamRows::StreamRows(db::Store& store, std::string_view table, db::Condition where, db::Order order)
    : store_(store), table_(&db::schema::table(table)), where_(std::move(where)), order_(order)
{
}

std::unique_ptr<db::RowStream> StreamRows::startStream()
{
    return std::make_unique<db::RowStream>(store_, table_->name, where_, order_, kBlockRows);
}

void StreamedRows::restart()
{
    stream_ = startStream();
    block_.clear();
    blockFirst_ = 0;
}

std::vector<db::Row> StreamedRows::read(qint64 first, int n)
{
    std::vector<db::Row> out;
    if (first < 0 || n <= 0)
        return out;
    if (!stream_ || first < blockFirst_)
        restart();
    while (int(out.size()) < n) {
        const qint64 at = first + qint64(out.size());
        const qint64 end = blockFirst_ + qint64(block_.size());
        if (at < end) {
            const auto from = block_.begin() + (at - blockFirst_);
            const auto to = block_.begin() + std::min<qint64>(qint64(block_.size()), at - blockFirst_ + (n - qint64(out.size())));
            out.insert(out.end(), from, to);
            continue;
        }
        if (stream_->atEnd()) {
            size_ = end;
            break;
        }
        std::vector<db::Row> next;
        try {
            next = stream_->next();
        } catch (...) {
            // The block was not read: the next read starts the stream again, rather than take the
            // block before for this one.
            stream_.reset();
            block_.clear();
            blockFirst_ = 0;
            throw;
        }
        blockFirst_ = end;
        block_ = std::move(next);
        if (block_.empty()) {
            size_ = blockFirst_;
            break;
        }
    }
    return out;
}

std::optional<qint64> StreamRows::size()
{
    if (size_)
        return size_;
    // The count of the live table; the stream itself may end a little earlier or later.
    return store_.count(table_->name, where_);
}

} // namespace report

#include "report/pages.h"

#include "report/geometry.h"
#include "report/layout.h"
#include "report/rowsource.h"

#include <QElapsedTimer>

namespace report {

namespace {
// Heights are sums of decimals: a band that fits exactly must not be pushed over by rounding.
constexpr double kSlack = 1e-6;
} // namespace

Paginator::Paginator(const Layout& layout, const Geometry& geometry, RowSource& rows)
    : layout_(layout), g_(geometry), rows_(rows)
{
    for (const Column& c : layout_.columns)
        if (c.total)
            totals_.push_back(c.field);
    next_.voucherSums.assign(totals_.size(), db::Fixed2());
    next_.grandSums.assign(totals_.size(), db::Fixed2());
    checkpoints_.push_back(next_);
}

bool Paginator::has(qint64 row)
{
    if (row >= blockFirst_ && row < blockFirst_ + qint64(block_.size()))
        return true;
    if (end_ && row >= *end_)
        return false;
    // A block read to look one row ahead starts at the row before, so that the row being laid out
    // stays in it.
    const qint64 from = row > 0 && row == blockFirst_ + qint64(block_.size()) ? row - 1 : row;
    block_ = rows_.read(from, kBlockRows);
    blockFirst_ = from;
    if (int(block_.size()) < kBlockRows)
        end_ = from + qint64(block_.size());
    return row < blockFirst_ + qint64(block_.size());
}

const db::Row& Paginator::at(qint64 row)
{
    has(row);
    return block_[size_t(row - blockFirst_)];
}

Page Paginator::layOut(Start& s, bool keep)
{
    Page p;
    p.number = s.page;
    p.sums.assign(totals_.size(), db::Fixed2());
    const bool grouped = layout_.voucher.has_value();
    const int keyField = grouped ? layout_.voucher->key : 0;
    const double room = g_.bodyHeight() + kSlack;
    double y = 0;
    bool anyLine = false;
    auto put = [&](Band::Kind kind, double height) -> Band& {
        Band b;
        b.kind = kind;
        b.top = y;
        y += height;
        p.used = y;
        p.bands.push_back(std::move(b));
        return p.bands.back();
    };
    auto add = [&](std::vector<db::Fixed2>& sums, const db::Row& r) {
        for (size_t i = 0; i < totals_.size(); ++i)
            sums[i] = sums[i] + std::get<db::Fixed2>(r.at(totals_[i]));
    };

    if (layout_.labels) {
        // A sheet takes the next rows, one a label, across and then down; the last sheet may be
        // partly filled.
        const int per = layout_.labels->perPage();
        for (int cell = 0; cell < per && has(s.row); ++cell) {
            Band& b = put(Band::Kind::Label, 0);
            b.cell = cell;
            if (keep)
                b.row = at(s.row);
            ++s.lines;
            ++s.row;
        }
        s.done = !has(s.row);
        p.rowsEnd = s.row;
        p.last = s.done;
        ++s.page;
        return p;
    }
    if (!grouped)
        put(Band::Kind::ColumnHeads, g_.line());
    while (true) {
        if (!has(s.row)) {
            // Every line is placed: the report's total closes it, on this page if there is room.
            if (!s.done) {
                if (g_.grandTotal() > 0) {
                    const bool somethingHere = grouped ? !p.bands.empty() : anyLine;
                    if (y + g_.grandTotal() > room && somethingHere)
                        break;
                    Band& b = put(Band::Kind::GrandTotal, g_.grandTotal());
                    b.sums = s.grandSums;
                    b.lines = s.lines;
                    b.vouchers = s.vouchers;
                }
                s.done = true;
            }
            break;
        }
        if (grouped) {
            const bool more = has(s.row + 1); // before the row is taken: it may read the next block
            const db::Row& row = at(s.row);
            const db::Value& key = row.at(keyField);
            const bool starts = !s.inVoucher || !(key == s.voucherKey);
            const bool last = !more || !(at(s.row + 1).at(keyField) == key);
            // A voucher's head never stands without its first line beneath it, nor its total
            // without its last line above it; a voucher carried over to the next page is headed
            // there again.
            const bool headed = starts || p.bands.empty();
            const double need = g_.line() + (last ? g_.line() : 0) + (headed ? g_.voucherHead() + g_.line() : 0);
            if (y + need > room && !p.bands.empty())
                break;
            if (starts) {
                s.inVoucher = true;
                s.voucherKey = key;
                s.voucherSums.assign(totals_.size(), db::Fixed2());
                ++s.vouchers;
            }
            if (headed) {
                Band& h = put(Band::Kind::VoucherHead, g_.voucherHead());
                if (keep)
                    h.row = row;
                h.continued = !starts;
                put(Band::Kind::ColumnHeads, g_.line());
            }
            add(s.voucherSums, row);
            add(p.sums, row);
            add(s.grandSums, row);
            Band& b = put(Band::Kind::Line, g_.line());
            if (keep)
                b.row = row;
            ++s.lines;
            ++s.row;
            anyLine = true;
            if (last) {
                put(Band::Kind::VoucherTotal, g_.line()).sums = s.voucherSums;
                s.inVoucher = false;
                s.voucherKey = db::Value();
                y += g_.voucherGap();
            }
        } else {
            if (y + g_.line() > room && anyLine)
                break;
            const db::Row& row = at(s.row);
            add(p.sums, row);
            add(s.grandSums, row);
            Band& b = put(Band::Kind::Line, g_.line());
            if (keep)
                b.row = row;
            ++s.lines;
            ++s.row;
            anyLine = true;
        }
    }
    p.rowsEnd = s.row;
    p.last = s.done && !has(s.row);
    ++s.page;
    return p;
}

void Paginator::passed(const Start& s)
{
    if ((s.page - 1) % kCheckpointEvery == 0 && int(checkpoints_.size()) == (s.page - 1) / kCheckpointEvery)
        checkpoints_.push_back(s);
    if (s.page > next_.page)
        next_ = s;
}

Paginator::Start Paginator::startFor(int n) const
{
    if (n >= next_.page)
        return next_;
    return checkpoints_[size_t((n - 1) / kCheckpointEvery)];
}

std::optional<Page> Paginator::page(int n, const Progress& progress)
{
    n = std::max(n, 1);
    if (count_ && n > *count_)
        n = *count_;
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->number == n) {
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front();
        }
    Start s = startFor(n);
    Page p;
    int laid = 0;
    while (true) {
        const int m = s.page;
        const bool wanted = m >= n;
        const Start before = s;
        p = layOut(s, wanted);
        passed(s);
        if (p.last)
            count_ = m;
        if (wanted)
            break;
        if (p.last) {
            // Asked for a page past the end: the last one, laid out again with its rows.
            Start again = before;
            p = layOut(again, true);
            break;
        }
        if (progress && ++laid % 32 == 0 && !progress(s.row, -1))
            return std::nullopt;
    }
    cache_.push_front(p);
    if (cache_.size() > size_t(kPagesCached))
        cache_.pop_back();
    return p;
}

bool Paginator::layOutFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!count_ && clock.elapsed() < ms) {
        Start s = next_;
        const int m = s.page;
        const Page p = layOut(s, false);
        passed(s);
        if (p.last)
            count_ = m;
    }
    return count_.has_value();
}

} // namespace report

#pragma once
// Lays a layout's lines out into pages, reading the rows as a stream: a page is laid out only
// when it is asked for, from where the page before it ended. What each page leaves to the next
// (the row it starts at, the voucher it continues, the running totals) is kept for every
// thirty-second page, so that any page already passed is found again by laying out at most 31
// pages, and memory stays flat however far the reader goes. Every height is fixed by the layout,
// so the same rows always give the same pages.

#include "database/row.h"
#include "report/progress.h"

#include <QString>

#include <list>
#include <optional>
#include <vector>

namespace report {

class Geometry;
class RowSource;
struct Layout;

struct Band {
    enum class Kind {
        VoucherHead,  // a voucher's title and head fields (of `row`, one of its lines)
        ColumnHeads,  // the headings of the columns
        Line,         // one line (`row`)
        VoucherTotal, // the voucher's total (`sums`)
        GrandTotal,   // the report's total (`sums`, `lines`, `vouchers`)
        Label,        // one label (`row`) at place `cell` of a sheet
    };
    Kind kind;
    double top = 0;      // millimetres below the top of the page's body
    db::Row row;
    bool continued = false; // a voucher head on a later page of its voucher
    std::vector<db::Fixed2> sums; // one per total column, in column order
    qint64 lines = 0;
    qint64 vouchers = 0;
    int cell = 0;
};

struct Page {
    int number = 0; // from 1
    std::vector<Band> bands;
    std::vector<db::Fixed2> sums; // of the lines on this page, one per total column
    double used = 0;              // millimetres of the body the bands take
    qint64 rowsEnd = 0;           // the rows on this page and the pages before it
    bool last = false;
};

class Paginator {
public:
    Paginator(const Layout& layout, const Geometry& geometry, RowSource& rows);

    // Page n (from 1); past the last page, the last one. Lays out the pages before it that are not
    // known yet, telling progress as it goes; nullopt when progress asked to stop.
    std::optional<Page> page(int n, const Progress& progress = {});
    // The number of pages, once the last one has been laid out.
    std::optional<int> pageCount() const { return count_; }
    // The furthest page laid out so far.
    int pagesLaidOut() const { return next_.page - 1; }

    // Lays out further pages until the last one or until `ms` milliseconds have passed; true
    // when the number of pages is then known.
    bool layOutFor(int ms);

    static constexpr int kCheckpointEvery = 32;
    static constexpr int kPagesCached = 4;

private:
    // What the pages before a page leave to it.
    struct Start {
        int page = 1;
        qint64 row = 0;
        bool inVoucher = false;
        db::Value voucherKey;
        std::vector<db::Fixed2> voucherSums;
        std::vector<db::Fixed2> grandSums;
        qint64 lines = 0;
        qint64 vouchers = 0;
        bool done = false; // the report's total is placed
    };

    // The rows, a block at a time, with room to look one row ahead.
    bool has(qint64 row);
    const db::Row& at(qint64 row);

    // Lays out the page that starts at s and moves s on to the next; `keep`: with the rows of its
    // bands (a page passed on the way to another needs only where it ends).
    Page layOut(Start& s, bool keep);
    void passed(const Start& s);   // records what a page leaves to the next
    Start startFor(int n) const;   // the nearest known start at or before page n

    const Layout& layout_;
    const Geometry& g_;
    RowSource& rows_;
    std::vector<int> totals_;      // the fields of the total columns

    std::vector<Start> checkpoints_; // the start of page 1, 33, 65, ...
    Start next_;                     // the start of the page after the furthest laid out
    std::optional<int> count_;
    std::list<Page> cache_;          // the pages asked for last

    std::vector<db::Row> block_;
    qint64 blockFirst_ = 0;
    std::optional<qint64> end_;      // the number of rows, once the end has been read
    static constexpr int kBlockRows = 512;
};

} // namespace report

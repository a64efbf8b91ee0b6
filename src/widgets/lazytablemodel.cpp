/*
 * Feeds a view with rows from either a live table window or a gathered result set, holding only
 * recently used blocks of them. data() goes through rowAt() to block(), which answers from the
 * cache or reads the source, while count_ is what the view has been told and moves only inside a
 * reset, insert or remove. Timers drive the rest: one looks for changes in a live table, one takes
 * in rows of a growing result, one reads failed blocks again. The cache must be dropped whenever
 * the source or its rows change.
 */
#include "widgets/lazytablemodel.h"

#include "session/setting.h"

namespace widgets {

LazyTableModel::LazyTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    refreshTimer_.setInterval(5000);
    connect(&refreshTimer_, &QTimer::timeout, this, &LazyTableModel::refreshIfChanged);
    // A large result set is still being gathered when its first rows are shown: the list grows
    // as the rest comes in.
    growTimer_.setInterval(40);
    connect(&growTimer_, &QTimer::timeout, this, &LazyTableModel::takeGrownRows);
    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(kRetryMs);
    connect(&retryTimer_, &QTimer::timeout, this, &LazyTableModel::retryFailed);
    // With no rows there is no valid index to signal, hence the check on count_.
    connect(&app::Settings::instance(), &app::Settings::dateFormatChanged, this, [this] {
        if (count_ > 0 && table_)
            emit dataChanged(index(0, 0), index(count_ - 1, columnCount() - 1));
    });
}

// The store is kept by pointer and asked again at each refresh, so it must outlive its showing
// here. An exception from opening or counting reaches the caller after the reset is closed.
void LazyTableModel::showTable(db::Store& store, std::string_view table, db::Order order, db::Condition where)
{
    beginResetModel();
    dropBlocks();
    growTimer_.stop();
    store_ = &store;
    result_ = db::ResultSet();
    order_ = order;
    where_ = where;
    try {
        window_.emplace(store, table, order, std::move(where));
        table_ = &window_->table();
        // Taken before the count, so that a change made during counting shows as a different stamp
        // at the next check.
        stamp_ = store.changeStamp();
        count_ = int(window_->count());
    } catch (...) {
        // The view must never be left inside an unfinished reset: it shows an empty list and
        // the caller reports the error.
        window_.reset();
        count_ = 0;
        endResetModel();
        throw;
    }
    endResetModel();
    refreshTimer_.start();
}

void LazyTableModel::showResult(const db::ResultSet& result)
{
    beginResetModel();
    dropBlocks();
    refreshTimer_.stop();
    window_.reset();
    store_ = nullptr;
    result_ = result;
    table_ = result.table();
    // Asked before the count: a set that was complete then has all its rows in the count.
    const bool complete = result.complete();
    count_ = result.available();
    endResetModel();
    if (!complete)
        growTimer_.start();
    else
        growTimer_.stop();
    // Told only after endResetModel(): a listener may open a modal box, whose event loop would
    // otherwise repaint the view in mid-reset.
    if (complete)
        tellIfCutShort();
}

void LazyTableModel::tellIfCutShort()
{
    if (const auto failure = result_.failure())
        emit cutShort(failure->message(), count_);
}

// Runs at each tick of growTimer_ until the result is complete. Completeness is asked before the
// number of rows, so rows that arrive between the two calls are not lost when the timer stops.
void LazyTableModel::takeGrownRows()
{
    const bool complete = result_.complete();
    const int now = result_.available();
    if (now > count_) {
        // The last block read may have been short: read it again when asked.
        const int b = count_ / kBlock;
        if (auto it = byIndex_.find(b); it != byIndex_.end()) {
            blocks_.erase(it->second);
            byIndex_.erase(it);
        }
        beginInsertRows({}, count_, now - 1);
        count_ = now;
        endInsertRows();
    }
    if (complete) {
        // Stopped before the message, since a modal box keeps timers running and the next tick
        // would tell the user again.
        growTimer_.stop();
        tellIfCutShort();
    }
}

// table_ is left as it is, so the columns and headers stay over an empty list.
void LazyTableModel::clear()
{
    beginResetModel();
    dropBlocks();
    refreshTimer_.stop();
    growTimer_.stop();
    window_.reset();
    result_ = db::ResultSet();
    count_ = 0;
    endResetModel();
}

// The three go together: byIndex_ holds iterators into blocks_, and a number in failed_ would mean
// other rows after a change of source.
void LazyTableModel::dropBlocks()
{
    blocks_.clear();
    byIndex_.clear();
    failed_.clear();
}

void LazyTableModel::retryFailed()
{
    // Moved out first, because a view answering dataChanged may call block(), which can add to
    // failed_ during the loop.
    const std::unordered_set<int> again = std::move(failed_);
    failed_.clear();
    for (int b : again) {
        if (auto it = byIndex_.find(b); it != byIndex_.end()) {
            blocks_.erase(it->second);
            byIndex_.erase(it);
        }
        const int first = b * kBlock;
        const int last = std::min(count_, first + kBlock) - 1;
        // False for a block that now lies wholly past the end of the rows.
        if (first <= last)
            emit dataChanged(index(first, 0), index(last, columnCount() - 1)); // the view asks again
    }
}

void LazyTableModel::refresh()
{
    if (!window_)
        return;
    stamp_ = store_->changeStamp();
    window_->invalidate();
    const int before = count_;
    const int after = int(window_->count());
    dropBlocks();
    // The difference is reported at the end of the list: going from 300 to 310 inserts rows 300 to
    // 309. A record may have been added anywhere, so the dataChanged below covers all rows.
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        count_ = after;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        count_ = after;
        endRemoveRows();
    }
    if (count_ > 0)
        emit dataChanged(index(0, 0), index(count_ - 1, columnCount() - 1));
}

void LazyTableModel::refreshIfChanged()
{
    if (!window_)
        return;
    try {
        if (store_->changeStamp() != stamp_)
            refresh();
    } catch (const std::exception&) {
        // The data directory is busy or gone for a moment; the next tick tries again.
    }
}

// Returns a block from the cache or reads it, moving it to the front. The reference lasts only
// until the block is evicted or dropped, so rowAt() copies the row out.
const std::vector<db::Row>& LazyTableModel::block(int b) const
{
    if (auto it = byIndex_.find(b); it != byIndex_.end()) {
        // splice() relinks the node without invalidating iterators, so byIndex_ stays right.
        blocks_.splice(blocks_.begin(), blocks_, it->second);
        return it->second->second;
    }
    std::vector<db::Row> rows;
    try {
        if (window_)
            rows = const_cast<db::TableWindow&>(*window_).rows(qint64(b) * kBlock, kBlock);
        else
            rows = result_.rowsAt(b * kBlock, std::min(kBlock, count_ - b * kBlock)); // only what is gathered
    } catch (const std::exception&) {
        // Shown as empty cells for a moment, then read again.
        failed_.insert(b);
        // Starting a running timer begins its wait anew, so several failures in a row share one
        // retry, a second after the last.
        retryTimer_.start();
    }
    // A failed block is cached too, with no rows, which keeps repaints from reading it again
    // before the retry.
    blocks_.emplace_front(b, std::move(rows));
    byIndex_[b] = blocks_.begin();
    while (blocks_.size() > size_t(kBlocksKept)) {
        byIndex_.erase(blocks_.back().first);
        blocks_.pop_back();
    }
    return blocks_.front().second;
}

db::Row LazyTableModel::rowAt(int row) const
{
    if (row < 0 || row >= count_)
        return db::Row();
    // Row 300 is place 44 of block 2. A block may hold fewer rows than asked for, hence the check
    // on its size.
    const auto& rows = block(row / kBlock);
    const size_t i = size_t(row % kBlock);
    return i < rows.size() ? rows[i] : db::Row();
}

int LazyTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

int LazyTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !table_ ? 0 : table_->shownFields();
}

QString LazyTableModel::display(const db::Row& row, int field)
{
    if (row.isNull())
        return {};
    const db::Value& v = row.at(field);
    if (auto* s = std::get_if<QString>(&v))
        return *s;
    if (auto* n = std::get_if<db::Fixed2>(&v))
        return app::Settings::instance().formatNumber(*n);
    if (auto* d = std::get_if<QDate>(&v))
        return app::Settings::instance().formatDate(*d);
    // Only bool is left here; std::get throws for any other type.
    return std::get<bool>(v) ? QStringLiteral("是") : QStringLiteral("否");
}

QVariant LazyTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !table_)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return display(rowAt(index.row()), index.column());
    if (role == Qt::ToolTipRole) {
        // The whole of a text, for a cell too narrow to show it (the grid shows it only then).
        if (table_->fields[size_t(index.column())].kind != db::Kind::Text)
            return {};
        const QString s = display(rowAt(index.row()), index.column());
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    if (role == Qt::TextAlignmentRole) {
        db::Kind k = table_->fields[size_t(index.column())].kind;
        return k == db::Kind::Number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant LazyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (!table_ || section < 0 || section >= table_->shownFields())
        return {};
    return table_->fields[size_t(section)].qname();
}

} // namespace widgets

#pragma once
// A grid's rows: a live table or a result set, read a block at a time as rows come into view, so
// a grid over a million lines opens and scrolls to its end at once and memory stays flat. A live
// table is read again when data has changed, checked every five seconds.

#include "database/resultset.h"
#include "database/row.h"
#include "database/tablewindow.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace widgets {

class LazyTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LazyTableModel(QObject* parent = nullptr);

    // Shows a table itself, in stored order or the order of a keyed field; only the rows that meet
    // `where`, when given. Its hidden columns are never shown.
    void showTable(db::Store& store, std::string_view table, db::Order order = db::Order::stored(),
                   db::Condition where = {});
    // Shows a screen's result set, as it was when its query ran.
    void showResult(const db::ResultSet& result);
    void clear();

    bool showsTable() const { return window_.has_value(); }
    const db::TableDef* table() const { return table_; }
    // Where the rows come from, so that the same rows can be read whole elsewhere (an export):
    // the live table's store (nullptr when no live table is shown), order and condition, or the
    // result set (of no table when none is shown).
    db::Store* store() const { return window_ ? store_ : nullptr; }
    const db::Order& order() const { return order_; }
    const db::Condition& where() const { return where_; }
    const db::ResultSet& result() const { return result_; }
    // The row at a place (a null Row outside the rows).
    db::Row rowAt(int row) const;

    // Reads the live table again now.
    void refresh();
    // Reads it again only if the data has changed since it was last read.
    void refreshIfChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // How a value is shown in a grid cell or a read-only box.
    static QString display(const db::Row& row, int field);

    static constexpr int kBlock = 128;

signals:
    // The result set shown stopped growing before its end (its gathering failed): the rows shown
    // are not all of it.
    void cutShort(const QString& message, int shown);

public:
    static constexpr int kBlocksKept = 64;
    static constexpr int kRetryMs = 1000;

private:
    const std::vector<db::Row>& block(int index) const;
    void dropBlocks();
    void takeGrownRows();
    void tellIfCutShort();

    const db::TableDef* table_ = nullptr;
    db::Store* store_ = nullptr;
    std::optional<db::TableWindow> window_;
    db::Order order_;
    db::Condition where_;
    db::ResultSet result_;
    int count_ = 0;
    std::pair<qint64, quint64> stamp_{};
    QTimer refreshTimer_;
    QTimer growTimer_;
    // Blocks that could not be read (the server away a moment) are shown empty and read again a
    // moment later, not at every repaint meanwhile.
    mutable QTimer retryTimer_;
    mutable std::unordered_set<int> failed_;
    void retryFailed();
    // Blocks read so far, the most recently used first.
    mutable std::list<std::pair<int, std::vector<db::Row>>> blocks_;
    mutable std::unordered_map<int, decltype(blocks_)::iterator> byIndex_;
};

} // namespace widgets

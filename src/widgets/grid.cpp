#include "widgets/grid.h"

#include "widgets/msgbox.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <numeric>
#include <vector>

namespace widgets {

namespace {
// A text column is never made wider than this many Chinese characters for the rows in view; a
// longer text is cut, its whole text in the tooltip.
constexpr int kWidestText = 16;
// Texts of fields wider than this give way first when columns must be kept in view (names,
// models, part numbers; not codes, units or ticket numbers).
constexpr int kLongText = 20;
// Room either side of a column's text beyond what the cell itself needs, so that neighbouring
// columns read apart.
constexpr int kBreathing = 6;
} // namespace

Grid::Grid(QWidget* parent) : QTableView(parent), model_(new LazyTableModel(this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // The user's own widths: a section resized while the mouse works the header is the user's.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        const db::TableDef* t = model_->table();
        if (fitting_ || !userResizing_ || !t || section < 0 || section >= t->shownFields())
            return;
        userWidths_.insert(t->fields[size_t(section)].qname(), size);
    });
    watch(model_, true);
}

void Grid::watch(LazyTableModel* rows, bool on)
{
    // New rows, rows gone or read again: the columns are fitted again to the rows in view.
    if (on) {
        connect(rows, &QAbstractItemModel::modelReset, this, &Grid::scheduleFit);
        connect(rows, &QAbstractItemModel::rowsInserted, this, &Grid::scheduleFit);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &Grid::scheduleFit);
        connect(rows, &QAbstractItemModel::dataChanged, this, &Grid::scheduleFit);
        connect(rows, &LazyTableModel::cutShort, this, &Grid::tellCutShort);
    } else {
        disconnect(rows, &QAbstractItemModel::modelReset, this, &Grid::scheduleFit);
        disconnect(rows, &QAbstractItemModel::rowsInserted, this, &Grid::scheduleFit);
        disconnect(rows, &QAbstractItemModel::rowsRemoved, this, &Grid::scheduleFit);
        disconnect(rows, &QAbstractItemModel::dataChanged, this, &Grid::scheduleFit);
        disconnect(rows, &LazyTableModel::cutShort, this, &Grid::tellCutShort);
    }
}

void Grid::tellCutShort(const QString& message, int shown)
{
    msgbox::stop(window(), QStringLiteral("操作失败！"),
                 QStringLiteral("%1\n列表中只有在此之前读到的 %2 行，不是查到的全部。请再查询一次。").arg(message).arg(shown));
}

void Grid::showRows(LazyTableModel* rows)
{
    if (rows == model_)
        return;
    watch(model_, false);
    model_ = rows;
    setModel(model_);
    // Qt leaves the old selection models (the view's, and those its headers made for themselves
    // before taking the view's) behind, each still listening to its model: more listeners at every
    // switch, and every change of a model then reaches all of them.
    for (QItemSelectionModel* m : findChildren<QItemSelectionModel*>())
        if (m != selectionModel())
            delete m;
    watch(model_, true);
    // The header's sections were made anew at their default width: fitted at once, so that the
    // grid is never drawn with them, and again once the rows to be in view are known.
    fitColumns();
    scheduleFit();
}

int Grid::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Grid::keepInView(std::string_view field)
{
    keepInView_ = std::string(field);
    scheduleFit();
}

bool Grid::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const QModelIndex index = indexAt(static_cast<QHelpEvent*>(e)->pos());
        if (index.isValid()) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            const QSize needed = itemDelegateForIndex(index)->sizeHint(option, index);
            const bool cut = needed.width() > option.rect.width() || needed.height() > option.rect.height();
            if (!cut) {
                QToolTip::hideText();
                return true;
            }
        }
    }
    return QTableView::viewportEvent(e);
}

bool Grid::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == horizontalHeader()->viewport()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            userResizing_ = true;
            break;
        case QEvent::MouseButtonRelease:
            userResizing_ = false;
            break;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, e);
}

void Grid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    scheduleFit();
}

void Grid::showEvent(QShowEvent* e)
{
    QTableView::showEvent(e);
    scheduleFit();
}

void Grid::updateGeometries()
{
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->maximum() > 0 && bar->value() == bar->maximum();
    QTableView::updateGeometries();
    if (atEnd)
        bar->setValue(bar->maximum());
}

int Grid::sizeHintForColumn(int column) const
{
    if (column < 0 || column >= model_->columnCount())
        return -1;
    ensurePolished();
    int width = horizontalHeader()->sectionSizeHint(column);
    const int count = model_->rowCount();
    if (count > 0) {
        // The rows in view; before the grid has its place, those its height would show.
        const int first = std::max(0, rowAt(0));
        int last = rowAt(viewport()->height() - 1);
        if (last < 0)
            last = std::min(count - 1, first + viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model_->index(row, column);
            width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width() + (showGrid() ? 1 : 0));
        }
    }
    return width;
}

void Grid::scheduleFit()
{
    if (fitPending_)
        return;
    fitPending_ = true;
    QMetaObject::invokeMethod(this, &Grid::fitColumns, Qt::QueuedConnection);
}

void Grid::fitColumns()
{
    fitPending_ = false;
    const db::TableDef* t = model_->table();
    if (!t)
        return;
    QScopedValueRollback guard(fitting_, true);
    const int n = std::min(t->shownFields(), model_->columnCount());
    const int cjk = fontMetrics().horizontalAdvance(QStringLiteral("中"));
    const auto columns = static_cast<size_t>(n);
    std::vector<int> width(columns), least(columns);
    std::vector<bool> users(columns);
    for (int i = 0; i < n; ++i) {
        const db::FieldDef& f = t->fields[size_t(i)];
        least[size_t(i)] = horizontalHeader()->sectionSizeHint(i) + kBreathing;
        if (auto it = userWidths_.constFind(f.qname()); it != userWidths_.constEnd()) {
            width[size_t(i)] = *it;
            users[size_t(i)] = true;
            continue;
        }
        int w = sizeHintForColumn(i) + kBreathing;
        if (f.kind == db::Kind::Text)
            w = std::min(w, std::max(least[size_t(i)], cjk * std::min(f.width, kWidestText) + 12 + kBreathing));
        width[size_t(i)] = w;
    }

    // The columns to keep in view give way where they do not fit: in each round every column
    // that gives way is cut to one common width, the largest that lets them fit, and never
    // below its header.
    const int last = keepInView_.empty() ? -1 : t->indexOf(keepInView_);
    if (last >= 0 && last < n) {
        const int room = viewport()->width();
        auto total = [&] { return std::accumulate(width.begin(), width.begin() + last + 1, 0); };
        for (int round = 0; round < 2 && total() > room; ++round) {
            std::vector<size_t> give;
            for (int i = 0; i <= last; ++i) {
                const db::FieldDef& f = t->fields[size_t(i)];
                if (!users[size_t(i)] && f.kind == db::Kind::Text && (round == 1 || f.width > kLongText) &&
                    width[size_t(i)] > least[size_t(i)])
                    give.push_back(size_t(i));
            }
            if (give.empty())
                continue;
            int others = total();
            int widest = 0;
            for (size_t i : give) {
                others -= width[i];
                widest = std::max(widest, width[i]);
            }
            auto cutTo = [&](size_t i, int cap) { return std::min(width[i], std::max(cap, least[i])); };
            auto fits = [&](int cap) {
                int sum = others;
                for (size_t i : give)
                    sum += cutTo(i, cap);
                return sum <= room;
            };
            int lo = 0, hi = widest;
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                if (fits(mid))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            for (size_t i : give)
                width[i] = cutTo(i, lo);
        }
    }
    for (int i = 0; i < n; ++i)
        if (columnWidth(i) != width[size_t(i)])
            setColumnWidth(i, width[size_t(i)]);
}

} // namespace widgets

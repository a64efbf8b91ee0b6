#include "widgets/grid.h"

#include <QHelpEvent>
#include <QHeaderView>
#include <QToolTip>
#include <QItemSelectionModel>

namespace widgets {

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
    connect(model_, &QAbstractItemModel::modelReset, this, &Grid::fitColumns);
}

void Grid::showRows(LazyTableModel* rows)
{
    if (rows == model_)
        return;
    disconnect(model_, &QAbstractItemModel::modelReset, this, &Grid::fitColumns);
    model_ = rows;
    setModel(model_);
    // Qt leaves the old selection models (the view's, and those its headers made for themselves
    // before taking the view's) behind, each still listening to its model: more listeners at every
    // switch, and every change of a model then reaches all of them.
    for (QItemSelectionModel* m : findChildren<QItemSelectionModel*>())
        if (m != selectionModel())
            delete m;
    connect(model_, &QAbstractItemModel::modelReset, this, &Grid::fitColumns);
    fitColumns();
}

int Grid::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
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

void Grid::fitColumns()
{
    // Widths from the kind and width of each field, never from the rows.
    const db::TableDef* t = model_->table();
    if (!t)
        return;
    const QFontMetrics fm = fontMetrics();
    const int cjk = fm.horizontalAdvance(QStringLiteral("中"));
    for (int i = 0; i < t->shownFields(); ++i) {
        const db::FieldDef& f = t->fields[size_t(i)];
        int chars = f.kind == db::Kind::Text ? std::clamp(f.width, 4, 14) : f.kind == db::Kind::Number ? 7 : 6;
        int head = fm.horizontalAdvance(f.qname()) + 16;
        setColumnWidth(i, std::max(head, chars * cjk * 3 / 4 + 12));
    }
}

} // namespace widgets

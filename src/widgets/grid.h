#pragma once
// A read-only grid over a LazyTableModel: fixed row heights, and column widths fitted to the
// headers and the rows in view, never to every row, so a million lines cost no more than a
// screenful.

#include "widgets/lazytablemodel.h"

#include <QHash>
#include <QTableView>

#include <string>
#include <string_view>

namespace widgets {

class Grid : public QTableView {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);
    // The rows shown: the grid's own model, or another one given to show().
    LazyTableModel* rows() const { return model_; }
    // Shows another model's rows (a screen that switches between two tables keeps a model for
    // each, so that neither is read again whole at each switch).
    void showRows(LazyTableModel* rows);
    // The place of the selected row, -1 when none.
    int selectedRow() const;

    // Keeps the columns up to and including this field within the grid's width: where they do
    // not fit, the long texts before it give way first (cut, their whole text in the tooltip),
    // then the other texts, down to the width of their headers. Numbers and dates never give way.
    void keepInView(std::string_view field);

    // The width a column's headers and the rows now in view need (what a double click on the
    // header's edge gives the column); the rows out of view are never read for it.
    int sizeHintForColumn(int column) const override;

protected:
    // A cell's tooltip (its whole text) is shown only where the cell cuts the text short.
    bool viewportEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // A grid scrolled to its end stays at its end when its height changes (a scroll bar that
    // comes or goes, the window resized): the last row is never left cut short.
    void updateGeometries() override;

private:
    void watch(LazyTableModel* rows, bool on);
    // The rows shown are a search's that stopped before its end: the user is told.
    void tellCutShort(const QString& message, int shown);
    void scheduleFit();
    void fitColumns();
    LazyTableModel* model_;
    std::string keepInView_;
    // Widths the user gave columns by dragging their header edges, by field name: kept as given.
    QHash<QString, int> userWidths_;
    bool fitPending_ = false;
    bool fitting_ = false;
    bool userResizing_ = false;
};

} // namespace widgets

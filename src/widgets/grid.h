#pragma once
// A read-only grid over a LazyTableModel: fixed row heights and column widths that never ask
// for every row, so a million lines cost no more than a screenful.

#include "widgets/lazytablemodel.h"

#include <QTableView>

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

protected:
    // A cell's tooltip (its whole text) is shown only where the cell cuts the text short.
    bool viewportEvent(QEvent* e) override;

private:
    void fitColumns();
    LazyTableModel* model_;
};

} // namespace widgets

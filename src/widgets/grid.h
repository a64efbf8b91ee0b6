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
    LazyTableModel* rows() const { return model_; }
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

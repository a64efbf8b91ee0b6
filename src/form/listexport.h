#pragma once
// "导出..." on every list a screen shows: the rows of a grid, as the grid shows them, out to an
// Excel workbook or a CSV file. The grid is read again whole for it, a block at a time, from
// where its rows come from: the live table it shows (the same table, order and condition), or the
// result set it shows, as it was at its query. Nothing of the list is held in memory for it, so a
// million lines cost no more than a screenful.

#include "report/export.h"
#include "report/progress.h"

#include <QString>

#include <memory>

namespace widgets {
class Grid;
}

namespace report {
class RowSource;
}

namespace form {

// Offers "导出..." (object name exportAction) on the grid: in its context menu, and with Ctrl+E
// while the grid has the focus. The save dialog offers both types and the name chosen decides;
// the sheet and the suggested file are named after the list (exportTitleOf).
void offerExport(widgets::Grid* grid);

// The list's name: the grid's accessible name (the list page's caption), else its window's caption.
QString exportTitleOf(const widgets::Grid& grid);

// The grid's columns as the export writes them: in the order shown, headed as shown, hidden ones
// left out.
report::ExportTable exportTableOf(const widgets::Grid& grid, const QString& title);
// The grid's rows, read whole.
std::unique_ptr<report::RowSource> exportRowsOf(const widgets::Grid& grid);

// The action's work without asking or telling: what the grid shows, written to `path`. False when
// `progress` stopped it; throws as report::exportRows does.
bool exportGrid(const widgets::Grid& grid, const QString& path, report::ExportFormat format,
                const report::Progress& progress = {});

} // namespace form

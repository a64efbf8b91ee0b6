#include "form/listexport.h"

#include "report/exportfile.h"
#include "report/rowsource.h"
#include "widgets/grid.h"

#include <QAction>
#include <QDate>
#include <QHeaderView>

namespace form {

namespace {

// A grid that shows columns but no rows of any source (its source could not be read): the
// headings alone.
class NoRows : public report::RowSource {
public:
    explicit NoRows(const db::TableDef& table) : table_(table) {}
    const db::TableDef& table() const override { return table_; }
    std::vector<db::Row> read(qint64, int) override { return {}; }
    std::optional<qint64> size() override { return 0; }

private:
    const db::TableDef& table_;
};

// The grid's table; a grid that has never shown one is treated as a list of no columns.
const db::TableDef& tableOf(const widgets::Grid& grid)
{
    static const db::TableDef none{};
    const db::TableDef* t = grid.rows()->table();
    return t ? *t : none;
}

} // namespace

QString exportTitleOf(const widgets::Grid& grid)
{
    return grid.accessibleName().isEmpty() ? grid.window()->windowTitle() : grid.accessibleName();
}

report::ExportTable exportTableOf(const widgets::Grid& grid, const QString& title)
{
    const report::ExportTable all = report::ExportTable::of(tableOf(grid), title);
    const widgets::LazyTableModel& model = *grid.rows();
    const QHeaderView& header = *grid.horizontalHeader();
    report::ExportTable shown;
    shown.title = title;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int column = header.logicalIndex(visual);
        if (column < 0 || column >= int(all.columns.size()) || header.isSectionHidden(column))
            continue;
        report::ExportColumn c = all.columns[size_t(column)];
        c.heading = model.headerData(column, Qt::Horizontal).toString();
        shown.columns.push_back(c);
    }
    return shown;
}

std::unique_ptr<report::RowSource> exportRowsOf(const widgets::Grid& grid)
{
    const widgets::LazyTableModel& model = *grid.rows();
    if (db::Store* store = model.store())
        return std::make_unique<report::StreamRows>(*store, model.table()->name, model.where(), model.order());
    if (model.result().table())
        return std::make_unique<report::ResultRows>(model.result());
    return std::make_unique<NoRows>(tableOf(grid));
}

bool exportGrid(const widgets::Grid& grid, const QString& path, report::ExportFormat format, const report::Progress& progress)
{
    const std::unique_ptr<report::RowSource> rows = exportRowsOf(grid);
    return report::exportRows(exportTableOf(grid, exportTitleOf(grid)), *rows, path, format, progress);
}

void offerExport(widgets::Grid* grid)
{
    auto* action = new QAction(QStringLiteral("导出..."), grid);
    action->setObjectName(QStringLiteral("exportAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // Only while the list has the focus: in a text box Ctrl+E is the box's own.
    action->setShortcutContext(Qt::WidgetShortcut);
    grid->addAction(action);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(action, &QAction::triggered, grid, [grid] {
        if (!grid->rows()->table())
            return;
        // Taken when the user asks: what the list shows now.
        const QString title = exportTitleOf(*grid);
        const report::ExportTable table = exportTableOf(*grid, title);
        const std::unique_ptr<report::RowSource> rows = exportRowsOf(*grid);
        QWidget* screen = grid->window();
        report::exportAsked(screen, screen->windowTitle(), table, *rows,
                            QStringLiteral("%1-%2").arg(title, QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    });
}

} // namespace form

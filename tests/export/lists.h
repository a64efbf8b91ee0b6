#pragma once
// What a list shows and what its export wrote, side by side: the grid's headings and cells as the
// user sees them, and a file read back (CSV and XLSX by the program's own spreadsheet reader,
// each cell turned into what the grid would show for its value), so that a test can compare the
// two cell by cell. "导出..." is chosen as the user chooses it: from the grid's context menu or
// with Ctrl+E; the save dialog and every message box are answered through their hooks.

#include "database/schema.h"
#include "support/boxes.h"
#include "support/tempdir.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace widgets {
class Grid;
}

namespace export_test {

struct Listed {
    QStringList headings;
    std::vector<QStringList> rows;
    bool operator==(const Listed&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Listed& l);

// The grid's headings and every row, each cell as the grid shows it; columns in the order shown,
// hidden ones left out. The kinds of those columns, in the same order.
Listed shownBy(const widgets::Grid& grid);
std::vector<db::Kind> kindsShownBy(const widgets::Grid& grid);

// A CSV or XLSX file read back (the first sheet); each cell of a number or date column read as
// that number or date and shown as the program shows it; a row cut short after its last value
// filled out with empty cells.
Listed readBack(const QString& path, const std::vector<db::Kind>& kinds);

// The cells of one row of an XLSX file's first sheet (1-based, as the spreadsheet numbers them),
// each as "t:<type>" ("s" shared text, "inlineStr", "n" number, "b" logical) and "/styled" where
// it carries a style (a date or number format), "" for a cell left out.
QStringList cellTypes(const QString& xlsx, int row, int columns);

// "导出..." chosen from the grid's context menu (a right-click over its rows); what the menu
// offered, each action as "text|shortcut".
QStringList exportByMenu(widgets::Grid* grid);
// Ctrl+E pressed with the grid focused.
void exportByKey(widgets::Grid* grid);

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    db::Store& store() { return data.store(); }
    QString out(const char* name) const { return QDir(tmp.path()).filePath(QString::fromLatin1(name)); }
    // The files in the output folder besides the ones named.
    QStringList leftovers(const QStringList& mine) const;
    static QByteArray bytes(const QString& file);
    static void writeFile(const QString& file, const QByteArray& content);

    // Exports the grid by its context menu to a file of that name (its ending decides the type),
    // expects the one box that says where it went, and returns what the file holds.
    Listed exported(widgets::Grid* grid, const char* name);

    testing_support::TempData data;
    testing_support::Boxes boxes;
    QTemporaryDir tmp;
    QString answer;        // what the save dialog answers; "" cancels it
    QStringList asked;     // "title|suggested file name|filter" of each save dialog
};

} // namespace export_test

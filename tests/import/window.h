/*
 * Lets a test work the import window as a user would, over a data directory of its own. A test
 * calls open first, since the other helpers except file use the window it makes; it then writes a
 * file, has it read by path, and takes the dry run back as rows of text. Questions and messages go
 * through the shared boxes object, where tests set answers and look up what was said.
 */
#pragma once
// The import window opened on a data directory, the files it reads written beside it, for the
// tests that drive it through its widgets.

#include "database/store.h"
#include "files.h"
#include "form/importdata.h"
#include "support/boxes.h"
#include "support/keys.h"
#include "support/tempdir.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

namespace import_tests {

class ImportWindow : public ::testing::Test {
protected:
    void open(std::vector<std::string_view> tables = {db::tables::spinfo, db::tables::yginfo, db::tables::kh, db::tables::gys})
    {
        w = std::make_unique<form::ImportData>(data.store(), nullptr, std::move(tables));
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w.get());
    }
    QString file(const char* name, const QByteArray& bytes)
    {
        const QString path = QDir(data.home()).filePath(QString::fromUtf8(name));
        writeFile(path, bytes);
        return path;
    }
    void readFile(const QString& path)
    {
        w->pathBox()->setFocus();
        // Typing adds to what the box holds, so an earlier path must go first.
        w->pathBox()->clear();
        testing_support::typeText(w->pathBox(), path);
        QTest::mouseClick(w->readButton(), Qt::LeftButton);
    }
    // The row is counted in the view's model, so under a filter row 0 is the first one shown.
    QStringList resultRow(int r) const
    {
        QAbstractItemModel* m = w->resultView()->model();
        QStringList out;
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->data(m->index(r, c)).toString();
        return out;
    }
    int resultRows() const { return w->resultView()->model()->rowCount(); }

    testing_support::TempData data;
    testing_support::Boxes boxes;
    // Declared last and so destroyed first, while the store it was given still exists.
    std::unique_ptr<form::ImportData> w;
};

} // namespace import_tests

// The import window meeting a second file after a first: what it then offers to import.

#include "window.h"

#include "database/store.h"
#include "files.h"
#include "form/importdata.h"
#include "support/boxes.h"
#include "support/keys.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace import_tests;
using testing_support::Boxes;
using testing_support::TempData;

namespace {

// The window offering the goods and the customers.
class ImportAgain : public ImportWindow {
protected:
    void open() { ImportWindow::open({db::tables::spinfo, db::tables::kh}); }
};

// A workbook too damaged to list its sheets, read after a file that was read: the window must not
// go on offering the first file's rows under the second file's name.
TEST_F(ImportAgain, ADamagedWorkbookReadAfterAGoodFileLeavesNothingToImport)
{
    open();
    readFile(file("好.csv", QStringLiteral("编号,名称,进价\r\nSP00001,刹车片,12.50\r\n").toUtf8()));
    ASSERT_EQ(boxes.count(), 0);
    ASSERT_TRUE(w->previewButton()->isEnabled());
    readFile(file("坏.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x')));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("坏.xlsx"))) << boxes.last().toStdString();
    EXPECT_FALSE(w->previewButton()->isEnabled());
    EXPECT_FALSE(w->confirmButton()->isEnabled());
    EXPECT_EQ(w->fileLabel()->text(), QStringLiteral("没有读入文件。"));
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(data.store().count(db::tables::spinfo), 0);
}

// Another file typed in the box after one was read, without reading it: what the preview and the
// import would take is still the first file, which the box no longer names.
TEST_F(ImportAgain, AFileTypedButNotReadIsNotPreviewedInTheNameOfTheOneRead)
{
    open();
    const QString first = file("一.csv", QStringLiteral("编号,名称,进价\r\nSP00001,刹车片,12.50\r\n").toUtf8());
    const QString second = file("二.csv", QStringLiteral("编号,名称,进价\r\nSP00002,机油,3\r\n").toUtf8());
    readFile(first);
    ASSERT_TRUE(w->previewButton()->isEnabled());
    w->pathBox()->setFocus();
    w->pathBox()->clear();
    testing_support::typeText(w->pathBox(), second);
    EXPECT_FALSE(w->previewButton()->isEnabled());
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    EXPECT_FALSE(w->confirmButton()->isEnabled());
    // Read, it is the one previewed and imported.
    QTest::mouseClick(w->readButton(), Qt::LeftButton);
    ASSERT_TRUE(w->previewButton()->isEnabled());
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    ASSERT_TRUE(w->confirmButton()->isEnabled());
    boxes.yes();
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(data.store().count(db::tables::spinfo), 1);
    EXPECT_TRUE(data.store().findFirst(db::tables::spinfo, db::Condition::exact("产品编号", QStringLiteral("SP00002"))));
}

// A folder named in the box, as a slip in the file dialog or the box gives it: told in the
// program's words, nothing to import.
TEST_F(ImportAgain, AFolderIsToldAsAFolder)
{
    open();
    const QString folder = QDir(data.home()).filePath(QStringLiteral("表格.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    readFile(folder);
    EXPECT_EQ(boxes.lines(), std::vector<QString>{testing_support::W(
                                 "导入数据", QStringLiteral("无法读取文件 %1：这是一个文件夹，不是文件").arg(QDir::toNativeSeparators(folder)))});
    EXPECT_FALSE(w->previewButton()->isEnabled());
}

} // namespace

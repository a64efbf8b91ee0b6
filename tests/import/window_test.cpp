// The import window driven through its widgets: the file typed or chosen, the mapping proposed
// and changed, the dry run listed, the import confirmed, stopped, or refused.

#include "window.h"

#include "database/store.h"
#include "files.h"
#include "form/importdata.h"
#include "support/boxes.h"
#include "support/keys.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace import_tests;
using testing_support::Boxes;
using testing_support::TempData;
using testing_support::W;
using testing_support::Q;

namespace {


// One row of each sort: row 2 is complete, row 3 has no number and must be given one, and row 4
// has a price that is not a number and must be refused.
const QByteArray kGoods = QStringLiteral("编号,名称,进价,货位\r\nSP00001,刹车片,12.50,A-01\r\n,火花塞,3,\r\nSP00003,机油,abc,\r\n").toUtf8();

TEST_F(ImportWindow, ReadsProposesPreviewsAndImportsOnlyWhenConfirmed)
{
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("导入数据"));
    EXPECT_FALSE(w->previewButton()->isEnabled());
    readFile(file("商品.csv", gb18030(QString::fromUtf8(kGoods))));
    EXPECT_EQ(w->fileLabel()->text(), QStringLiteral("CSV文件，GB18030编码，以逗号分隔，4列，3行"));
    // The file's heading is 编号, not the field's own name 产品编号, so the proposal has to match more
    // than equal names. 零售价 has no column in the file and stays at the entry for not importing.
    EXPECT_EQ(w->columnList("产品编号")->currentText(), QStringLiteral("编号"));
    EXPECT_EQ(w->columnList("产品名称")->currentText(), QStringLiteral("名称"));
    EXPECT_EQ(w->columnList("进价")->currentText(), QStringLiteral("进价"));
    EXPECT_EQ(w->columnList("零售价")->currentText(), QStringLiteral("（不导入）"));
    EXPECT_TRUE(w->previewButton()->isEnabled());
    EXPECT_FALSE(w->confirmButton()->isEnabled());

    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    ASSERT_EQ(resultRows(), 3);
    EXPECT_EQ(resultRow(0), (QStringList{"2", "添加", "SP00001", ""}));
    // The number given is one past the highest in the file, SP00003, even though the row holding
    // that one is refused.
    EXPECT_EQ(resultRow(1), (QStringList{"3", "添加", "SP00004", "自动编号"}));
    EXPECT_EQ(resultRow(2), (QStringList{"4", "拒绝", "SP00003", "“进价”不是数字（最多两位小数）：“abc”"}));
    EXPECT_EQ(w->summaryLabel()->text(), QStringLiteral("共3行：添加2，修改0，无变化0，拒绝1"));
    EXPECT_EQ(data.store().count(db::tables::spinfo), 0); // a dry run writes nothing
    // Only the refused rows, when asked.
    w->filterList()->setCurrentIndex(4);
    ASSERT_EQ(resultRows(), 1);
    // The filtered list still shows the row's number in the file, not its place in the list.
    EXPECT_EQ(resultRow(0).at(0), QStringLiteral("4"));
    w->filterList()->setCurrentIndex(0);

    // A changed mapping makes the dry run void: it must be run again before anything is written.
    w->columnList("货位")->setCurrentIndex(0);
    EXPECT_FALSE(w->confirmButton()->isEnabled());
    EXPECT_EQ(resultRows(), 0);
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    ASSERT_TRUE(w->confirmButton()->isEnabled());

    boxes.no();
    // Answering no keeps the dry run: the next click on the same button asks again without a new
    // preview.
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(data.store().count(db::tables::spinfo), 0);
    boxes.yes();
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    // The question is there twice, once for the no and once for the yes, and only the yes is
    // followed by the closing message.
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{
                                 Q("导入数据", "确定要导入吗？\n\n将添加2条、修改0条商品信息。\n被拒绝的1行不会导入。"),
                                 Q("导入数据", "确定要导入吗？\n\n将添加2条、修改0条商品信息。\n被拒绝的1行不会导入。"),
                                 W("操作成功！", "导入完毕：添加2条，修改0条。"),
                             }));
    EXPECT_EQ(data.store().count(db::tables::spinfo), 2);
    const auto first = data.store().findFirst(db::tables::spinfo, db::Condition::exact("产品编号", QStringLiteral("SP00001")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text("货位"), QString()); // the column taken out of the mapping
    // A finished import uses up its dry run, so a second click cannot write the same rows again.
    EXPECT_FALSE(w->confirmButton()->isEnabled());

    // The same file again: what is there already is told, and changes are shown old and new.
    w->columnList("货位")->setCurrentIndex(w->columnList("货位")->findText(QStringLiteral("货位")));
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    // SP00001 was stored with an empty 货位 while that column was left out, so the restored mapping
    // now finds a change to make.
    EXPECT_EQ(resultRow(0), (QStringList{"2", "修改", "SP00001", "货位：（空） → A-01"}));
    // A row without a number cannot be matched to the product it became last time, SP00004, so it
    // is proposed as a new one under the next number.
    EXPECT_EQ(resultRow(1), (QStringList{"3", "添加", "SP00005", "自动编号"}));
}

TEST_F(ImportWindow, OffersOnlyTheTablesItIsGivenAndReadsTheChosenSheet)
{
    open({db::tables::yginfo, db::tables::gys});
    ASSERT_EQ(w->targetList()->count(), 2);
    EXPECT_EQ(w->targetList()->itemText(0), QStringLiteral("员工信息"));
    EXPECT_EQ(w->targetList()->itemText(1), QStringLiteral("供应商信息"));
    const QString path = QDir(data.home()).filePath(QStringLiteral("名单.xlsx"));
    writeXlsx(path, {{QStringLiteral("员工"), {{"姓名", "入职日期"}, {"张三", Cell::date("2003-07-17")}}},
                     {QStringLiteral("供应商"), {{"供应商名称", "电话"}, {"上海汽配", "021-1234"}, {"广州配件", ""}}}});
    // Chosen through the file box of the window.
    QTest::mouseClick(w->browseButton(), Qt::LeftButton);
    // The click returns while the file box is still open, which lets the test find it by its
    // object name and work it.
    auto* chooser = w->findChild<QFileDialog*>(QStringLiteral("chooseFile"));
    ASSERT_TRUE(chooser);
    chooser->selectFile(path);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object. The
    // window then reads the file at once: the checks below pass without a click on the read
    // button.
    QMetaObject::invokeMethod(chooser, "accept"); // its "打开" button
    EXPECT_EQ(w->pathBox()->text(), QDir::toNativeSeparators(path));
    EXPECT_TRUE(w->sheetList()->isEnabled());
    EXPECT_EQ(w->fileLabel()->text(), QStringLiteral("XLSX工作簿，2列，1行"));
    EXPECT_EQ(w->columnList("员工姓名")->currentText(), QStringLiteral("姓名"));

    w->targetList()->setCurrentIndex(1);
    w->sheetList()->setCurrentIndex(1);
    // A combo box sends activated only when a user picks an entry, not when code sets the index,
    // so the signal is sent by hand. Table and sheet are both set before it, so the sheet is read
    // with the suppliers as the target.
    emit w->sheetList()->activated(1);
    EXPECT_EQ(w->fileLabel()->text(), QStringLiteral("XLSX工作簿，2列，2行"));
    EXPECT_EQ(w->columnList("供应商全称")->currentText(), QStringLiteral("供应商名称"));
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    EXPECT_EQ(resultRow(0), (QStringList{"2", "添加", "GYS00001", "自动编号"}));
    // The empty telephone does not refuse the row, and the two numbers follow each other from 1
    // because the table is empty.
    EXPECT_EQ(resultRow(1), (QStringList{"3", "添加", "GYS00002", "自动编号"}));
}

TEST_F(ImportWindow, FilesThatCannotBeReadAreToldAndLeaveNothingToImport)
{
    open();
    // The path box is still empty here, which gives the first of the three messages below.
    QTest::mouseClick(w->readButton(), Qt::LeftButton);
    readFile(QDir(data.home()).filePath(QStringLiteral("没有.csv")));
    readFile(file("坏.csv", "a,b\n\"x,1\n"));
    // Each failed attempt shows exactly one box, in the order of the attempts. The reader's own
    // reason, here the open quote in row 2, follows the path in the message.
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{
                                 W("导入数据", "请选择要导入的文件！"),
                                 W("导入数据", QStringLiteral("无法读取文件 %1：文件不存在")
                                                   .arg(QDir::toNativeSeparators(QDir(data.home()).filePath(QStringLiteral("没有.csv"))))),
                                 W("导入数据", QStringLiteral("无法读取文件 %1：第2行有一个引号直到文件末尾都没有结束")
                                                   .arg(QDir::toNativeSeparators(QDir(data.home()).filePath(QStringLiteral("坏.csv"))))),
                             }));
    EXPECT_FALSE(w->previewButton()->isEnabled());
    EXPECT_EQ(w->fileLabel()->text(), QStringLiteral("没有读入文件。"));
}

TEST_F(ImportWindow, AStoppedImportWritesNothing)
{
    open();
    // Large enough for the progress box to show (it shows for steps that take a while).
    QByteArray csv = "产品名称,进价\n";
    // The file has no column for the product number, so all 20000 rows need one made for them.
    for (int i = 0; i < 20000; ++i)
        csv += QStringLiteral("配件%1,1.00\n").arg(i).toUtf8();
    readFile(file("多.csv", csv));
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    ASSERT_TRUE(w->confirmButton()->isEnabled());
    boxes.yes();
    // "取消" of the progress box, pressed as the write runs.
    bool pressed = false;
    // The timer has to be set before the click on the confirm button, because that click returns
    // only once the import has ended. It fires when events are handled during the click, and by
    // then the progress box must exist.
    QTimer::singleShot(0, w.get(), [&] {
        auto* progress = w->findChild<QProgressDialog*>(QStringLiteral("importProgress"));
        // A failed ASSERT leaves only this lambda, not the test, so pressed tells the test whether
        // the button was really clicked.
        ASSERT_TRUE(progress);
        // QProgressDialog gives no access to its cancel button, so it is looked for among the
        // children by its caption.
        for (auto* b : progress->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("取消")) {
                b->click();
                pressed = true;
            }
    });
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(boxes.last(), W("导入数据", "导入已取消，数据没有改动。"));
    EXPECT_EQ(data.store().count(db::tables::spinfo), 0);
    // Stopping must also close the transaction; left open, it would still be there when the import
    // is confirmed again below.
    EXPECT_FALSE(data.store().inTransaction());
    // The dry run stands: the import can be confirmed again.
    boxes.yes();
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.last(), W("操作成功！", "导入完毕：添加20000条，修改0条。"));
    EXPECT_EQ(data.store().count(db::tables::spinfo), 20000);
}

TEST_F(ImportWindow, DataChangedSinceThePreviewIsToldAndNothingWritten)
{
    open();
    readFile(file("商品.csv", kGoods));
    QTest::mouseClick(w->previewButton(), Qt::LeftButton);
    // The dry run has promised SP00004 to the row without a number. Taking that number now makes
    // the plan out of date, as a second window on the same data could.
    data.store().insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00004")}});
    boxes.yes();
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.last(), W("导入数据", "预览之后，表中的数据已被改动（也许是另一个窗口或另一台电脑）。数据没有导入，请重新预览。"));
    // The one row is the product inserted above; neither of the two planned rows was written, not
    // even SP00001, which has no conflict.
    EXPECT_EQ(data.store().count(db::tables::spinfo), 1);
}

} // namespace

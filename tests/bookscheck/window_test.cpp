// The books check window driven through its buttons: the check runs with its bar, the report
// lists each check and its faults, the report is exported through the window's file box.

#include "database/bookscheck.h"
#include "database/store.h"
#include "form/bookscheck.h"
#include "ledger.h"
#include "menu/screens.h"
#include "support/boxes.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace books_tests;
using testing_support::Boxes;
using testing_support::TempData;
using testing_support::W;

namespace {

// Drives the books check window through its buttons and reads the outcome back from its label, its
// tree, its message box and the exported file. A test first saves its books in the fixture's
// store, then calls open() and, where it wants a finished report, runToEnd(). The store is
// temporary and new for each test. The window is held by a QPointer, because it can delete itself
// during a test.
class BooksWindow : public ::testing::Test {
protected:
    form::BooksCheck* open()
    {
        menu::registerScreens();
        // The cast gives null for a screen of another class, so the expectation below covers both
        // the opening and the type.
        w = qobject_cast<form::BooksCheck*>(menu::openScreen(QStringLiteral("bookscheck"), data.store(), nullptr));
        EXPECT_TRUE(w);
        QApplication::setActiveWindow(w);
        return w;
    }
    // Runs before the fixture's members are destroyed, so the window goes before the store it
    // works on. If the window has already deleted itself the pointer is null and the delete does
    // nothing.
    void TearDown() override { delete w.data(); }
    void runToEnd()
    {
        QTest::mouseClick(w->startButton(), Qt::LeftButton);
        QElapsedTimer t;
        t.start();
        // qWait() keeps events running, so the window can follow the check. After 20 seconds the
        // loop gives up, and a hung check fails instead of blocking the run.
        while (w->checking() && t.elapsed() < 20000)
            QTest::qWait(20);
        ASSERT_FALSE(w->checking());
    }
    QStringList item(QTreeWidgetItem* i) const { return {i->text(0), i->text(1), i->text(2)}; }

    TempData data;
    Boxes boxes;
    QPointer<form::BooksCheck> w;
};

TEST_F(BooksWindow, SoundBooksAreReportedSoundAndTheReportExports)
{
    soundBooks(data.store());
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("账目核对"));
    EXPECT_FALSE(w->exportButton()->isEnabled());
    EXPECT_FALSE(w->cancelButton()->isEnabled());
    runToEnd();
    EXPECT_TRUE(w->summaryLabel()->text().startsWith(QStringLiteral("账目无误（用时")));
    EXPECT_FALSE(w->progressBar()->isVisible());
    QTreeWidget* t = w->reportTree();
    // One top-level item for each check; faults would be its children, so sound books give seven
    // items without any.
    ASSERT_EQ(t->topLevelItemCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(t->topLevelItem(i)->text(1), QStringLiteral("无误"));
        EXPECT_EQ(t->topLevelItem(i)->childCount(), 0);
    }
    EXPECT_EQ(item(t->topLevelItem(5)), (QStringList{"票据各行的表头", "无误", "检查了6 张票据（8 行）"}));

    ASSERT_TRUE(w->exportButton()->isEnabled());
    QTest::mouseClick(w->exportButton(), Qt::LeftButton);
    // The click returns with the box still open, so it can be found by its object name and filled
    // in here.
    auto* box = w->findChild<QFileDialog*>(QStringLiteral("exportFile"));
    ASSERT_TRUE(box);
    const QString path = QDir(data.home()).filePath(QStringLiteral("核对结果.csv"));
    box->selectFile(path);
    // accept() is protected in QFileDialog, so it is called by name.
    QMetaObject::invokeMethod(box, "accept"); // its "保存" button
    EXPECT_EQ(boxes.last(), W("操作成功！", QStringLiteral("核对结果已导出到 %1").arg(QDir::toNativeSeparators(path))));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")); // so that a spreadsheet reads it as UTF-8
    const QString csv = QString::fromUtf8(bytes.mid(3));
    const QString files = data.onServer() ? QStringLiteral("0 个数据文件（账本在数据库服务器上，文件由服务器保管）") : QStringLiteral("2 个数据文件");
    EXPECT_TRUE(csv.startsWith(QStringLiteral("检查项目,结果,位置,说明\r\n数据文件的完整性,无误,,检查了") + files + QStringLiteral("\r\n")))
        << csv.left(80).toStdString();
    // The heading and seven checks make eight lines, the last one ended too.
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 8);
}

TEST_F(BooksWindow, FaultsAreListedUnderTheirChecks)
{
    soundBooks(data.store());
    saveTicket(data.store(), db::Movement::StockIn, QStringLiteral("2003-07-20rkd0003"), {{"SP00009", "2", "1.00"}});
    // One change makes two faults: the quantity 0 disagrees with the saved movements, and the
    // amount no longer equals quantity times price. With the unknown SP00009 above that makes
    // three.
    rawSql(data.location(), QStringLiteral("UPDATE tabkc SET 库存数量 = 0 WHERE 产品编号 = 'SP00003'"));
    open();
    runToEnd();
    EXPECT_TRUE(w->summaryLabel()->text().startsWith(QStringLiteral("发现3处问题（用时")));
    QTreeWidget* t = w->reportTree();
    // Flattens the tree: "check|result", followed by the first column of each fault under it.
    QStringList faulty;
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem* c = t->topLevelItem(i);
        if (c->childCount() == 0)
            continue;
        EXPECT_TRUE(c->isExpanded());
        faulty << c->text(0) + u'|' + c->text(1);
        for (int k = 0; k < c->childCount(); ++k)
            faulty << c->child(k)->text(0);
    }
    EXPECT_EQ(faulty, (QStringList{"库存数量与出入库记录|发现1处问题", "SP00003", "库存金额与数量、进价|发现1处问题", "SP00003",
                                   "登记表中的产品与商品信息|发现1处问题", "SP00009"}));
}

TEST_F(BooksWindow, ACheckCanBeCancelledAndRunAgain)
{
    soundBooks(data.store());
    open();
    QTest::mouseClick(w->startButton(), Qt::LeftButton);
    EXPECT_TRUE(w->checking());
    EXPECT_TRUE(w->progressBar()->isVisible());
    EXPECT_FALSE(w->startButton()->isEnabled());
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    // Holds straight after the click, without waiting: cancelling is finished when the button's
    // handler returns.
    EXPECT_FALSE(w->checking());
    EXPECT_EQ(w->summaryLabel()->text(), QStringLiteral("核对已取消。"));
    EXPECT_TRUE(w->startButton()->isEnabled());
    EXPECT_EQ(w->reportTree()->topLevelItemCount(), 0);
    runToEnd();
    EXPECT_EQ(w->reportTree()->topLevelItemCount(), 7);
    // Closing the window while a check runs stops it.
    QTest::mouseClick(w->startButton(), Qt::LeftButton);
    w->close();
    // The closed window is deleted by a posted event, which is delivered here so that the pointer
    // can be tested at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

} // namespace

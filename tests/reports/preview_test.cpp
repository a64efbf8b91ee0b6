// The preview window through its buttons and keys: paging forward and back, a jump to a page,
// the last page, zoom, printing without a printer, and the exports, the save dialog answered
// through its hook.

#include "fixture.h"

#include "report/output.h"
#include "report/previewwindow.h"
#include "report/progressdialog.h"
#include "report/rowsource.h"
#include "widgets/savepath.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace reports_test;
using testing_support::S;
using testing_support::W;

namespace {

// Drives a real preview window over a small stock-out register and reads the results from its
// widgets, its page image and the files it writes. A test builds a Screen, calls open() to get the
// preview, then clicks buttons through press(). The save-path hook stands in for the file dialog:
// it logs the question in asked and returns whatever answer holds at that moment, so a test sets
// answer before it clicks. Message boxes are read from the fixture's boxes.
class Preview : public Fixture {
protected:
    // The loop gives 8 tickets of each length from 1 to 5, so 120 lines. Codes are t * 10 + l with
    // l at most 4, so no two lines share one: ticket 4's fifth line is SP00044. The day 1 + t % 28
    // stays within 1 to 28, so ticket 40 falls on day 13.
    void SetUp() override
    {
        Fixture::SetUp();
        // 40 tickets of 1 to 5 lines: some twenty pages.
        for (int t = 1; t <= 40; ++t)
            for (int l = 0; l < 1 + t % 5; ++l) {
                const QByteArray code = QStringLiteral("SP%1").arg(t * 10 + l, 5, 10, QLatin1Char('0')).toUtf8();
                addOut(ticket("ckd", 1 + t % 28, t), code.constData(), "刹车片", "1.00", "3.00");
            }
        // The entry keeps only the suffix of the suggested name, so tests need not know the whole
        // name or folder.
        savepath::setHook([this](const QString& title, const QString& suggested, const QString& filter) {
            asked << title + u'|' + QFileInfo(suggested).suffix() + u'|' + filter;
            return answer;
        });
    }
    void TearDown() override
    {
        // The hook holds this test's this pointer, so it has to go before the object does.
        savepath::clearHook();
        Fixture::TearDown();
    }
    // Expects exactly one preview on the screen, so a test that opens a second one must first have
    // the earlier window deleted, not just closed.
    report::PreviewWindow* open(Screen& s)
    {
        s.click("cpreview");
        auto all = s.previews();
        EXPECT_EQ(all.size(), 1);
        report::PreviewWindow* p = all.back();
        p->activateWindow();
        QApplication::setActiveWindow(p);
        QApplication::processEvents(); // the pages counted in the background
        return p;
    }
    // The ASSERTs leave only this function: after a missing or disabled button the failure is
    // recorded, but the calling test runs on.
    static void press(report::PreviewWindow* p, const char* button)
    {
        auto* b = p->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(b) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static bool enabled(report::PreviewWindow* p, const char* button)
    {
        return p->findChild<QPushButton*>(QString::fromLatin1(button))->isEnabled();
    }
    static QString countText(report::PreviewWindow* p) { return p->findChild<QLabel*>(QStringLiteral("pageCount"))->text(); }

    QStringList asked;
    // Path handed back to the export code; empty means the user cancelled the dialog.
    QString answer;
    QTemporaryDir tmp;
};

TEST_F(Preview, PagesForwardAndBackJumpsAndGoesToTheEnd)
{
    Screen s(store(), chuku());
    report::PreviewWindow* p = open(s);
    ASSERT_TRUE(p->pageCount());
    const int n = *p->pageCount();
    // Page 5 is used below as a page that is neither the first nor the last.
    ASSERT_GT(n, 5);
    EXPECT_EQ(countText(p), QStringLiteral("页，共 %1 页").arg(n));
    EXPECT_EQ(p->currentPage(), 1);
    EXPECT_FALSE(enabled(p, "firstPage"));
    EXPECT_FALSE(enabled(p, "previousPage"));
    press(p, "nextPage");
    press(p, "nextPage");
    EXPECT_EQ(p->currentPage(), 3);
    press(p, "previousPage");
    EXPECT_EQ(p->currentPage(), 2);
    // The keys of a page viewer.
    QTest::keyClick(p, Qt::Key_PageDown);
    EXPECT_EQ(p->currentPage(), 3);
    QTest::keyClick(p, Qt::Key_PageUp);
    EXPECT_EQ(p->currentPage(), 2);
    // A page typed in the page box.
    auto* box = p->findChild<QSpinBox*>(QStringLiteral("pageBox"));
    box->setFocus();
    // Selected so that the typed 5 replaces the number in the box instead of joining it.
    box->selectAll();
    QTest::keyClicks(box, "5");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(p->currentPage(), 5);
    // The page shown is the document's page 5.
    const QImage five = p->pageImage();
    press(p, "lastPage");
    EXPECT_EQ(p->currentPage(), n);
    EXPECT_FALSE(enabled(p, "nextPage"));
    EXPECT_FALSE(enabled(p, "lastPage"));
    EXPECT_NE(p->pageImage(), five);
    press(p, "firstPage");
    EXPECT_EQ(p->currentPage(), 1);
    // QSpinBox signals only a changed value, so this also depends on the box having followed the
    // buttons back to page 1; the same picture must then come back.
    box->setValue(5);
    EXPECT_EQ(p->pageImage(), five);
    // Past the end: the last page.
    box->setValue(n + 10);
    EXPECT_EQ(p->currentPage(), n);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Preview, ZoomPaintsThePageLargerOrSmaller)
{
    Screen s(store(), chuku());
    report::PreviewWindow* p = open(s);
    auto* zoom = p->findChild<QComboBox*>(QStringLiteral("zoomBox"));
    zoom->setCurrentText("100%");
    const QSize full = p->pageImage().size();
    // A4 across at 100 %: 297 mm at the screen's dots per inch.
    EXPECT_NEAR(full.width(), 297 / 25.4 * p->logicalDpiX() * p->devicePixelRatioF(), 2);
    // Half and double are measured against the 100 % width, with a few pixels allowed for
    // rounding.
    zoom->setCurrentText("50%");
    EXPECT_NEAR(p->pageImage().width(), full.width() / 2.0, 2);
    zoom->setCurrentText("200%");
    EXPECT_NEAR(p->pageImage().width(), full.width() * 2.0, 3);
    zoom->setCurrentText("整页");
    // The image is in device pixels and the window's height in logical ones, hence the division.
    EXPECT_LT(p->pageImage().height() / p->devicePixelRatioF(), p->height());
    EXPECT_DOUBLE_EQ(p->zoom() > 0, true);
}

TEST_F(Preview, PrintingWithoutAPrinterSaysSoAndTheWindowStays)
{
    if (report::hasDefaultPrinter())
        GTEST_SKIP() << "this machine has a default printer; the path without one cannot be taken here";
    Screen s(store(), chuku());
    report::PreviewWindow* p = open(s);
    press(p, "nextPage");
    press(p, "printButton");
    // Exactly one box is expected, and the window must still be on page 2 afterwards.
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{S("操作失败！", report::noPrinterText())}));
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->currentPage(), 2);
}

TEST_F(Preview, ExportsAskWhereAndWriteTheFile)
{
    Screen s(store(), chuku());
    report::PreviewWindow* p = open(s);
    // The asked field has the hook's form, title|suffix|filter. A PDF starts with %PDF, an xlsx is
    // a zip archive and starts with PK, and the CSV must open with the UTF-8 byte order mark
    // followed by its first column heading.
    struct Case {
        const char* button;
        const char* file;
        const char* asked;
        const char* starts; // the file's first bytes
    } cases[] = {
        {"pdfButton", "r.pdf", "导出PDF|pdf|PDF 文件 (*.pdf)", "%PDF"},
        {"xlsxButton", "r.xlsx", "导出Excel|xlsx|Excel 工作簿 (*.xlsx)", "PK"},
        {"csvButton", "r.csv", "导出CSV|csv|CSV 文件 (*.csv)", "\xEF\xBB\xBF出库票号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Both lists grow with each export, so they are emptied for the exact counts below to
        // hold.
        asked.clear();
        boxes.clear();
        answer = QDir(tmp.path()).filePath(QString::fromLatin1(c.file));
        press(p, c.button);
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.asked)});
        QFile f(answer);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(QByteArray(c.starts)));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.shown()[0].kind, msgbox::Kind::Warning);
        EXPECT_EQ(boxes.shown()[0].title, "操作成功！");
        EXPECT_TRUE(boxes.shown()[0].text.contains(QDir::toNativeSeparators(answer)));
    }
    // Cancelling the save dialog writes nothing and says nothing.
    boxes.clear();
    answer.clear();
    press(p, "csvButton");
    EXPECT_EQ(boxes.count(), 0);
    // A folder that is not there: a stop box, and the preview goes on.
    answer = QDir(tmp.path()).filePath("missing/r.csv");
    press(p, "csvButton");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, msgbox::Kind::Stop);
    EXPECT_TRUE(boxes.shown()[0].text.contains("无法建立文件"));
    EXPECT_TRUE(p->isVisible());
}

TEST_F(Preview, LongWorkShowsItsProgressAndStopsWhenCancelIsPressed)
{
    Screen s(store(), chuku());
    report::ResultRows rows(store().select(db::tables::ckdj, {}, db::Order::by("出库票号")));
    QString seen;
    // The user presses 取消 once the display is up.
    QTimer press;
    press.setInterval(50);
    // runWithProgress returns only when the work is over, so the click has to come from a timer
    // firing during the call. It repeats, as the dialog may not be visible at the first tick. The
    // label is copied before the click, which may take the dialog away.
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) {
                seen = d->labelText();
                for (auto* b : d->findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("取消"))
                        QTest::mouseClick(b, Qt::LeftButton);
            }
    });
    press.start();
    int steps = 0;
    QElapsedTimer clock;
    clock.start();
    const bool whole = report::runWithProgress(s.widget(), QStringLiteral("出库报表"), QStringLiteral("正在导出……"), rows,
                                               [&](const report::Progress& progress) {
                                                   // Left alone, 1000 steps of at least 10 ms take 10
                                                   // seconds or more; ending under 8 seconds with fewer
                                                   // than 1000 steps shows that the cancel cut the work
                                                   // short. The work must return false itself once
                                                   // progress() does.
                                                   for (qint64 i = 0; i < 1000; ++i, ++steps) {
                                                       QThread::msleep(10);
                                                       if (!progress(i, -1))
                                                           return false;
                                                   }
                                                   return true;
                                               });
    EXPECT_FALSE(whole);
    EXPECT_EQ(seen, "正在导出……");
    EXPECT_LT(steps, 1000);
    EXPECT_LT(clock.elapsed(), 8000);
    // Cancelling is the user's own choice, so no message box may follow.
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Preview, CloseAndEscapeCloseTheWindowAndLeaveTheScreen)
{
    Screen s(store(), chuku());
    // A QPointer turns null when its object is destroyed, which tells a deleted window from a
    // hidden one.
    QPointer<report::PreviewWindow> p = open(s);
    press(p, "closeButton");
    // processEvents() does not carry out deferred deletes, so they are sent by hand here; open()
    // below also needs the first window gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
    p = open(s);
    QTest::keyClick(p, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
    // Escape must end the preview only and not reach the screen behind it.
    EXPECT_FALSE(s.closed());
}

} // namespace

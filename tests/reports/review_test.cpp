// The program ended while a preview's long work runs, as the user ends it: the main window
// closed (or the desktop session ending) while a PDF is written or pages are laid out; and the
// preview's page keys over a long register.

#include "fixture.h"

#include "form/help.h"
#include "form/helptopics.h"
#include "menu/screens.h"
#include "report/output.h"
#include "report/previewwindow.h"
#include "report/progressdialog.h"
#include "startup/mainwindow.h"
#include "startup/myquit.h"
#include "widgets/savepath.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <unistd.h>

using namespace reports_test;

namespace {

// A long register: the fixture's lines over and over, a little slow to read, as a large one is.
class LongRows : public report::RowSource {
public:
    LongRows(db::ResultSet set, qint64 size) : size_(size)
    {
        report::ResultRows rows(std::move(set));
        base_ = rows.read(0, 100000);
    }
    const db::TableDef& table() const override { return base_.front().table(); }
    std::vector<db::Row> read(qint64 first, int n) override
    {
        QThread::msleep(2);
        std::vector<db::Row> out;
        for (qint64 i = first; i < std::min(size_, first + n); ++i)
            out.push_back(base_[size_t(i % qint64(base_.size()))]);
        return out;
    }
    std::optional<qint64> size() override { return size_; }

private:
    std::vector<db::Row> base_;
    qint64 size_;
};

class EndedMidRun : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Some sixty pages of stock-out lines.
        for (int t = 1; t <= 120; ++t)
            for (int l = 0; l < 1 + t % 5; ++l) {
                const QByteArray code = QStringLiteral("SP%1").arg(t * 10 + l, 5, 10, QLatin1Char('0')).toUtf8();
                addOut(ticket("ckd", 1 + t % 28, t), code.constData(), "刹车片", "1.00", "3.00");
            }
        menu::registerScreens();
        report::setProgressShownAfter(0);
        savepath::setHook([this](const QString&, const QString&, const QString&) { return answer; });
        app::setEndOfRun([this] {
            ++ends;
            loop.quit();
        });
    }
    void TearDown() override
    {
        app::setEndOfRun(nullptr);
        savepath::clearHook();
        report::setProgressShownAfter(400);
        Fixture::TearDown();
    }

    // Runs `start` from the event loop, as a click is; `during` once the progress display of the
    // work it starts is up; then the loop until the run ends (or 20 seconds).
    void runEndingMidWork(const std::function<void()>& start, const std::function<void()>& during)
    {
        QTimer watch;
        watch.setInterval(5);
        bool done = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (done)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) {
                    done = true;
                    sawProgress = true;
                    during();
                    return;
                }
        });
        watch.start();
        QTimer::singleShot(0, start);
        QTimer::singleShot(20000, &loop, [this] { loop.quit(); });
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QEventLoop loop;
    int ends = 0;
    bool sawProgress = false;
    QString answer;
    QTemporaryDir tmp;
};

TEST_F(EndedMidRun, ClosingTheMainWindowWhileAPdfIsWrittenEndsTheRunAndLeavesNoFile)
{
    app::MainWindow mw(store());
    mw.show();
    QPointer<QWidget> screen = mw.openScreen(QStringLiteral("chukureports"));
    ASSERT_TRUE(screen);
    screen->findChild<QPushButton*>(QStringLiteral("cpreview"))->click();
    const auto previews = screen->findChildren<report::PreviewWindow*>();
    ASSERT_EQ(previews.size(), 1);
    QPointer<report::PreviewWindow> preview = previews.front();
    QApplication::processEvents();
    answer = QDir(tmp.path()).filePath(QStringLiteral("出库.pdf"));

    runEndingMidWork([&] { QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("pdfButton")), Qt::LeftButton); },
                     [&] { mw.close(); });

    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(screen.isNull());
    EXPECT_TRUE(preview.isNull());
    // Stopped half way: no file that looks whole, and no word of success.
    EXPECT_FALSE(QFile::exists(answer));
    for (const msgbox::Shown& b : boxes.shown())
        EXPECT_NE(b.title, QStringLiteral("操作成功！")) << b.text.toStdString();
}

TEST_F(EndedMidRun, ClosingTheMainWindowWhilePagesAreLaidOutEndsTheRun)
{
    app::MainWindow mw(store());
    mw.show();
    QPointer<QWidget> screen = mw.openScreen(QStringLiteral("chukureports"));
    ASSERT_TRUE(screen);
    std::shared_ptr<report::Document> doc = document(chuku(), db::Condition());
    const report::Layout& l = doc->layout();
    auto rows = std::make_shared<LongRows>(store().select(db::tables::ckdj, {}, db::Order::by("出库票号")), 200000);
    auto longDoc = std::make_shared<report::Document>(report::Layout(l), doc->letterhead(), rows);
    QPointer<report::PreviewWindow> preview =
        report::PreviewWindow::open(screen, longDoc, report::ExportTable::of(*l.table, l.title));
    // Before the pages are counted: 末页 lays them all out under a progress display.
    runEndingMidWork([&] { preview->showPage(INT_MAX); }, [&] { mw.close(); });
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(screen.isNull());
    EXPECT_TRUE(preview.isNull());
}

// The preview's page keys over a long register, wherever the focus stands in its window: on the
// buttons, in the page number's box (where it goes once 末页 is pressed) or in the zoom list.
class LongPreview : public EndedMidRun {};

TEST_F(LongPreview, PageKeysTurnThePagesWhereverTheFocusStands)
{
    Screen s(store(), chuku());
    std::shared_ptr<report::Document> doc = document(chuku(), db::Condition());
    const report::Layout& l = doc->layout();
    auto rows = std::make_shared<LongRows>(store().select(db::tables::ckdj, {}, db::Order::by("出库票号")), 200000);
    auto longDoc = std::make_shared<report::Document>(report::Layout(l), doc->letterhead(), rows);
    report::PreviewWindow* p = report::PreviewWindow::open(s.widget(), longDoc, report::ExportTable::of(*l.table, l.title));
    p->activateWindow();
    QApplication::setActiveWindow(p);
    QApplication::processEvents();
    auto* box = p->findChild<QSpinBox*>(QStringLiteral("pageBox"));
    auto* zoom = p->findChild<QComboBox*>(QStringLiteral("zoomBox"));
    for (QWidget* focus : {static_cast<QWidget*>(nullptr), static_cast<QWidget*>(box), static_cast<QWidget*>(zoom)}) {
        SCOPED_TRACE(focus ? focus->objectName().toStdString() : "as the window opens");
        p->showPage(1);
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        QTest::keyClick(f, Qt::Key_PageDown);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        EXPECT_EQ(p->currentPage(), 3) << f->objectName().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(std::optional<int>(p->currentPage()), p->pageCount());
        // The window active again once the progress display of the way to the end has gone, as
        // the desktop makes it (the offscreen platform has no desktop to do it).
        p->activateWindow();
        QApplication::setActiveWindow(p);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : p, Qt::Key_PageUp);
        EXPECT_EQ(std::optional<int>(p->currentPage() + 1), p->pageCount());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(p->currentPage(), 1);
        EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("pageCount"))->text(), QStringLiteral("页，共 28333 页"));
    }
}

// 打印预览 opens with the page fitted to the window's width, as the zoom list says: the same page as
// choosing "适合页宽" in the list again gives.
TEST_F(LongPreview, ThePreviewOpensWithThePageFittedToItsWidth)
{
    for (const form::ReportProfile* profile : {&chuku(), &kucun()}) {
        SCOPED_TRACE(profile->formName);
        Screen s(store(), *profile);
        s.click("cpreview");
        const auto previews = s.previews();
        ASSERT_EQ(previews.size(), 1);
        report::PreviewWindow* p = previews.front();
        QApplication::processEvents();
        auto* zoom = p->findChild<QComboBox*>(QStringLiteral("zoomBox"));
        ASSERT_EQ(zoom->currentText(), QStringLiteral("适合页宽"));
        const double opened = p->zoom();
        const QSize image = p->pageImage().size();
        zoom->setCurrentText(QStringLiteral("100%"));
        zoom->setCurrentText(QStringLiteral("适合页宽"));
        EXPECT_NEAR(opened, p->zoom(), 0.01);
        EXPECT_EQ(image, p->pageImage().size());
        // Across the window, less its grey margins.
        EXPECT_GT(p->pageImage().width() / p->devicePixelRatioF(), p->width() * 0.8);
        p->close();
    }
}

// F1 in the preview of a report shows the report's topic, which tells how to preview and print,
// as F1 in the report's screen does.
TEST_F(LongPreview, F1InTheReportsPreviewShowsTheReportsTopic)
{
    struct Case {
        const char* form;
        const char* topic;
    } cases[] = {{"chukureports", "出库报表"}, {"rukureports", "入库报表"}, {"kcreports", "库存报表"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        QPointer<QWidget> screen = menu::openScreen(QString::fromLatin1(c.form), store(), nullptr);
        ASSERT_TRUE(screen);
        screen->findChild<QPushButton*>(QStringLiteral("cpreview"))->click();
        const auto previews = screen->findChildren<report::PreviewWindow*>();
        ASSERT_EQ(previews.size(), 1);
        report::PreviewWindow* p = previews.front();
        p->activateWindow();
        QApplication::setActiveWindow(p);
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : p, Qt::Key_F1);
        form::Help* help = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<form::Help*>(w); h && h->isVisible())
                help = h;
        ASSERT_TRUE(help);
        EXPECT_EQ(help->pane()->toPlainText(), form::help::texts().text(QString::fromUtf8(c.topic)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_TRUE(p->isVisible()); // the preview stays
        delete help;
        delete screen;
    }
}

// A PDF asked for in a folder the user may not write to, or over a file that may not be replaced:
// said plainly, nothing left behind, the file there before kept as it was.
TEST_F(LongPreview, APdfWhereItMayNotBeWrittenIsToldAndLeavesNothing)
{
    auto immutable = [](const QString& path, bool on) {
        return QProcess::execute(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), path}) == 0;
    };
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs chattr";
    const QString folder = QDir(tmp.path()).filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString before = QDir(tmp.path()).filePath(QStringLiteral("before.pdf"));
    {
        QFile f(before);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    std::shared_ptr<report::Document> doc = document(chuku(), db::Condition());
    struct Case {
        QString path;
        QString locked;
    } cases[] = {{QDir(folder).filePath(QStringLiteral("r.pdf")), folder}, {before, before}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(immutable(c.locked, true));
        QString message;
        try {
            report::writePdf(*doc, c.path);
        } catch (const report::OutputError& e) {
            message = e.message();
        }
        immutable(c.locked, false);
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(c.path))) << message.toStdString();
        EXPECT_FALSE(message.isEmpty());
    }
    QFile f(before);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("before.pdf")});
}

// Long work over rows whose number is not known before they are all read (labels, one or many
// to a product): its display comes up and its 取消 stops it, as for a report's rows.
TEST_F(LongPreview, LongWorkOfAnUnknownNumberOfRowsCanBeCancelled)
{
    class Unknown : public LongRows {
    public:
        using LongRows::LongRows;
        std::optional<qint64> size() override { return std::nullopt; }
    };
    Unknown rows(store().select(db::tables::ckdj, {}, db::Order::by("出库票号")), 200000);
    Screen s(store(), chuku());
    bool seen = false;
    QTimer press;
    press.setInterval(50);
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) {
                seen = true;
                for (auto* b : d->findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("取消"))
                        QTest::mouseClick(b, Qt::LeftButton);
            }
    });
    press.start();
    int steps = 0;
    const bool whole = report::runWithProgress(s.widget(), QStringLiteral("标签"), QStringLiteral("正在打印……"), rows,
                                               [&](const report::Progress& progress) {
                                                   for (qint64 i = 0; i < 300; ++i, ++steps) {
                                                       QThread::msleep(10);
                                                       if (!progress(i * 21, -1))
                                                           return false;
                                                   }
                                                   return true;
                                               });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(whole);
    EXPECT_LT(steps, 300);
}

} // namespace

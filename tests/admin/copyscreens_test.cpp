// The backup and restore screens, driven through their widgets over the program's main window;
// every box is answered by the hook.

#include "books.h"

#include "database/backup.h"
#include "database/store.h"
#include "form/copyscreen.h"
#include "form/databasebackup.h"
#include "form/databasebak.h"
#include "form/modifypassword.h"
#include "menu/screens.h"
#include "session/session.h"
#include "startup/mainwindow.h"
#include "support/boxes.h"
#include "support/keys.h"
#include "support/tempdir.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Each test gets its own data, an empty `bak` folder and a main window on that data's store. A
// test opens a screen with open, may change the folder with setPath, then lets run click the start
// button and collect what the progress bar showed. The results are read from three places: the
// boxes recorded, the files in `bak` and the rows in the store.
class CopyScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::resetLogin();
        menu::registerScreens();
        // The working directory belongs to the whole process, so the old one is kept for TearDown
        // to put back.
        previous = QDir::currentPath();
        // The working directory is the home folder; `bak` beside the data directory.
        ASSERT_TRUE(QDir::setCurrent(data.home()));
        ASSERT_TRUE(QDir(data.home()).mkdir("bak"));
        bak = QDir(data.home()).filePath("bak");
        main = std::make_unique<app::MainWindow>(data.store());
        // The one customer the backup tests expect to find again in the copy, as a count of 1.
        data.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}, {"客户全称", QStringLiteral("东风汽配")}});
    }
    void TearDown() override
    {
        // The window works on the store in `data`, so it is destroyed while that store still
        // exists.
        main.reset();
        QDir::setCurrent(previous);
        app::resetLogin();
    }
    template <class S>
    S* open(const char* form)
    {
        // The cast gives null when no screen opened or when it is of another class; both are
        // reported under the screen's name.
        auto* s = qobject_cast<S*>(main->openScreen(QString::fromLatin1(form)));
        EXPECT_TRUE(s) << form;
        if (s) {
            s->activateWindow();
            // Qt gives keyboard focus only inside the active window, and setPath depends on that
            // focus.
            QApplication::setActiveWindow(s);
            // The display ticks as it does, only faster, so that a test does not wait ten seconds.
            EXPECT_EQ(s->timer().interval(), 100);
            // The 99 steps take about 9.9 seconds at 100 ms and about a tenth of a second at 1 ms.
            s->timer().setInterval(1);
        }
        return s;
    }
    void setPath(form::CopyScreen* s, const QString& path)
    {
        s->pathBox()->setFocus();
        // With everything selected, the first typed character replaces the path the screen
        // offered.
        s->pathBox()->selectAll();
        typeText(s->pathBox(), path);
    }
    // Starts the copy and follows the bar until the screen is idle again; the values it showed.
    std::vector<int> run(form::CopyScreen* s)
    {
        std::vector<int> values;
        // The screen may be destroyed while the events run. This pointer turns null then, and it
        // is tested before `s` is used again.
        QPointer<form::CopyScreen> alive(s);
        // The lambda writes into the local `values`, so the connection must be cut before this
        // function returns. With `s` as its context it also ends when the screen is destroyed.
        const auto seen = QObject::connect(s->progressBar(), &QProgressBar::valueChanged, s, [&values](int v) { values.push_back(v); });
        QTest::mouseClick(s->startButton(), Qt::LeftButton);
        // Two things must end: the copy itself and the timer that moves the bar. Either may finish
        // first, so both are asked. qWait runs the event loop, without which the timer would never
        // tick; the limit of 20000 rounds keeps a stuck screen from hanging the test.
        for (int i = 0; i < 20000 && alive && (s->copying() || s->timer().isActive()); ++i)
            QTest::qWait(1);
        EXPECT_TRUE(!alive || (!s->copying() && !s->timer().isActive()));
        QObject::disconnect(seen);
        return values;
    }
    QStringList labelsOf(QWidget* w)
    {
        QStringList out;
        // The texts come in the order the child labels are found, so the expected lists depend on
        // that order too.
        for (auto* l : w->findChildren<QLabel*>())
            out << l->text();
        return out;
    }
    QString company()
    {
        // This table is stored in infodb.db and the customers in partsdb.db, so the name and the
        // customer count together tell which of the two files a restore replaced.
        return data.store().findFirst(db::tables::bdwdy, {})->text("单位名称");
    }

    // Declared before the window, so it is destroyed after it even if TearDown did not run to its
    // end.
    TempData data;
    Boxes boxes;
    QString previous;
    QString bak;
    std::unique_ptr<app::MainWindow> main;
};

TEST_F(CopyScreens, TheBackupScreenAsItOpens)
{
    auto* s = open<form::DatabaseBak>("databasebak");
    EXPECT_EQ(s->windowTitle(), "数据备份");
    EXPECT_TRUE(s->isWindow());
    EXPECT_EQ(labelsOf(s), (QStringList{"将数据备份到", "中。"}));
    EXPECT_EQ(s->startButton()->text(), "开始备份");
    EXPECT_EQ(s->cancelButton()->text(), "取消退出");
    EXPECT_EQ(s->pathBox()->text(), QDir::toNativeSeparators(bak) + QDir::separator());
    EXPECT_TRUE(s->pathBox()->text().endsWith(QDir::separator()));
    EXPECT_FALSE(s->progressBar()->isVisible());
    EXPECT_FALSE(s->timer().isActive());
}

TEST_F(CopyScreens, ABackupToTheDefaultFolderCountsUpAndNamesThePath)
{
    auto* s = open<form::DatabaseBak>("databasebak");
    const std::vector<int> values = run(s);
    // From the minimum up to 99 in steps of one, then the box.
    ASSERT_EQ(values.size(), 99u);
    // values[0] must be 1 and values[98] must be 99; a skipped step would show as a wrong count
    // above or a wrong value here.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], int(i) + 1);
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作成功", "数据备份成功！\n\n备份数据路径为：\n" + s->pathBox()->text())});
    EXPECT_FALSE(s->progressBar()->isVisible());
    EXPECT_EQ(admin_tests::filesIn(bak), (QStringList{"infodb.db", "partsdb.db"}));
    // Opening the copy as a store shows that it is usable, beyond the files being there.
    EXPECT_EQ(db::Store::open(bak)->count(db::tables::kh), 1);

    // Again into the same folder: the earlier copy is replaced without a question.
    boxes.clear();
    data.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00002")}});
    run(s);
    EXPECT_EQ(boxes.count(), 1);
    // Two customers mean the second copy took the place of the first; a kept old copy would still
    // give 1.
    EXPECT_EQ(db::Store::open(bak)->count(db::tables::kh), 2);
}

TEST_F(CopyScreens, AFolderThatIsNotThereIsToldAndNoBarIsShown)
{
    // Both screens share the CopyScreen base, so one body covers them.
    for (const char* form : {"databasebak", "databasebackup"}) {
        boxes.clear();
        auto* s = open<form::CopyScreen>(form);
        setPath(s, QDir::toNativeSeparators(QDir(data.home()).filePath("nowhere")) + QDir::separator());
        run(s);
        // The closing space belongs to both titles, and the comparison is exact. The question box
        // of the restore has its title without it.
        const QString title = QString::fromUtf8(form) == "databasebak" ? "数据备份 " : "数据恢复 ";
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W(title, "此路径不存在！")}) << form;
        EXPECT_FALSE(s->progressBar()->isVisible());
        EXPECT_TRUE(s->startButton()->isEnabled());
        s->close();
    }
}

TEST_F(CopyScreens, APathWithoutTheClosingSeparatorIsTheSameFolder)
{
    auto* s = open<form::DatabaseBak>("databasebak");
    setPath(s, QDir::toNativeSeparators(bak));
    run(s);
    // The box repeats the path as it was typed, so here it has no separator at its end, unlike the
    // default path.
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作成功", "数据备份成功！\n\n备份数据路径为：\n" + QDir::toNativeSeparators(bak))});
    EXPECT_EQ(admin_tests::filesIn(bak), (QStringList{"infodb.db", "partsdb.db"}));
}

TEST_F(CopyScreens, TheDataDirectoryItselfIsNoPlaceForABackup)
{
    SKIP_ON_SERVER(data); // a server has none
    auto* s = open<form::DatabaseBak>("databasebak");
    setPath(s, QDir::toNativeSeparators(data.dir()) + QDir::separator());
    run(s);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.shown()[0].title, "数据备份 ");
    EXPECT_TRUE(boxes.shown()[0].text.contains("数据目录本身")) << boxes.last().toStdString();
}

TEST_F(CopyScreens, OtherScreensGoOnWorkingWhileABackupIsTaken)
{
    // A guarded pointer, so that a screen closed and deleted by the backup fails the check below
    // instead of being read after its end.
    QPointer<QWidget> goods = main->openScreen("spmanage");
    ASSERT_TRUE(goods);
    auto* s = open<form::DatabaseBak>("databasebak");
    run(s);
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_TRUE(goods && goods->isVisible());
}

TEST_F(CopyScreens, CancellingDuringTheDisplayClosesTheScreenWithoutTheBox)
{
    auto* s = open<form::DatabaseBak>("databasebak");
    QPointer<form::DatabaseBak> alive(s);
    // Clicked directly and not through run, which would return only after the display had ended.
    QTest::mouseClick(s->startButton(), Qt::LeftButton);
    EXPECT_TRUE(s->progressBar()->isVisible());
    EXPECT_FALSE(s->startButton()->isEnabled());
    // The display needs 99 ticks of 1 ms, so 20 ms falls part of the way through it.
    QTest::qWait(20);
    QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
    // A deleteLater takes effect only when its event is delivered. Sending it here lets the next
    // line see whether the screen is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // Gives a late tick or a late box the chance to appear before the boxes are counted.
    QTest::qWait(20);
    EXPECT_EQ(boxes.count(), 0);
    // What was copied is whole, or nothing was left of it.
    const QStringList files = admin_tests::filesIn(bak);
    // The copy may have finished before the cancel or been stopped by it, so both outcomes pass; a
    // single file of the two does not.
    EXPECT_TRUE(files.isEmpty() || files == (QStringList{"infodb.db", "partsdb.db"})) << files.join(u' ').toStdString();
}

// ---- restore ----

class RestoreScreen : public CopyScreens {
protected:
    // Leaves the backup and the live books different in both files: the backup has one customer
    // and the name 旧名, the live store two customers and 新名. The base SetUp must come first, since
    // it makes the store and the folder used here.
    void SetUp() override
    {
        CopyScreens::SetUp();
        data.store().update(db::tables::bdwdy, {}, {{"单位名称", [](const db::Row&) { return db::Value(QStringLiteral("旧名")); }}});
        db::BackupJob job(data.store(), bak);
        // The copy has to be complete before the rows below change, or the new values could get
        // into the backup.
        admin_tests::wait(job);
        ASSERT_FALSE(job.failure());
        // Changed since the backup.
        data.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00002")}});
        data.store().update(db::tables::bdwdy, {}, {{"单位名称", [](const db::Row&) { return db::Value(QStringLiteral("新名")); }}});
    }
};

TEST_F(RestoreScreen, AsItOpens)
{
    auto* s = open<form::DatabaseBackup>("databasebackup");
    EXPECT_EQ(s->windowTitle(), "数据恢复");
    EXPECT_EQ(labelsOf(s), QStringList{"备份数据所在的路径为："});
    EXPECT_EQ(s->startButton()->text(), "开始恢复");
    EXPECT_EQ(s->cancelButton()->text(), "取消退出");
    EXPECT_EQ(s->pathBox()->text(), QDir::toNativeSeparators(bak) + QDir::separator());
    EXPECT_FALSE(s->progressBar()->isVisible());
}

TEST_F(RestoreScreen, ARestoreFromAFolderWithSomeOfTheFilesReplacesThoseOnly)
{
    // Only partsdb.db is left, so the customers go back from 2 to 1 while the company name keeps
    // its new value.
    ASSERT_TRUE(QFile::remove(QDir(bak).filePath("infodb.db")));
    auto* s = open<form::DatabaseBackup>("databasebackup");
    const std::vector<int> values = run(s);
    EXPECT_EQ(values.size(), 99u);
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作成功", "数据恢复成功！")});
    EXPECT_EQ(data.store().count(db::tables::kh), 1);
    EXPECT_EQ(company(), "新名");
}

TEST_F(RestoreScreen, ADamagedFileStopsTheRestoreNamingItAndTheBooksStayAsTheyWere)
{
    {
        // The inner block closes the file, so the shortened content is on disk before the restore
        // reads it.
        QFile f(QDir(bak).filePath("partsdb.db"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(f.size() / 3);
    }
    // The whole content is compared afterwards, so a change to any row of either file would be
    // noticed, not just one to the customers.
    const QString before = admin_tests::booksOf(data.store());
    auto* s = open<form::DatabaseBackup>("databasebackup");
    run(s);
    ASSERT_EQ(boxes.count(), 1);
    const msgbox::Shown& box = boxes.shown()[0];
    EXPECT_EQ(box.kind, msgbox::Kind::Stop);
    EXPECT_EQ(box.title, "数据恢复 ");
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(QDir(bak).filePath("partsdb.db")))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("数据没有恢复")) << box.text.toStdString();
    EXPECT_EQ(admin_tests::booksOf(data.store()), before);
    EXPECT_EQ(company(), "新名");
    EXPECT_FALSE(s->progressBar()->isVisible());
}

TEST_F(RestoreScreen, OtherScreensAreClosedFirstAndNoneOpensMeanwhile)
{
    QPointer<QWidget> goods = main->openScreen("spmanage");
    QPointer<QWidget> customers = main->openScreen("khmanage");
    ASSERT_TRUE(goods && customers);
    auto* s = open<form::DatabaseBackup>("databasebackup");
    // No: nothing is closed and nothing restored.
    boxes.no();
    // After the answer no, nothing is copying and no timer runs, so run returns without waiting.
    run(s);
    EXPECT_EQ(boxes.lines(), std::vector<QString>{Q("数据恢复", "恢复数据要先关闭其他所有已打开的窗口，其中没有保存的内容将不再保存。要继续吗？")});
    EXPECT_TRUE(goods && customers);
    EXPECT_EQ(data.store().count(db::tables::kh), 2);
    EXPECT_FALSE(s->progressBar()->isVisible());

    // Yes: they close, the menu opens nothing until the restore has ended, then the books are the
    // backup's, and screens opened afterwards read them.
    boxes.clear();
    boxes.yes();
    // The click stands alone here because the state between start and end is what the next lines
    // look at.
    QTest::mouseClick(s->startButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(goods.isNull());
    EXPECT_TRUE(customers.isNull());
    EXPECT_TRUE(s->copying() || s->timer().isActive());
    // The copy may already be over while the bar is still counting, so the refusal is checked only
    // while it runs.
    if (s->copying()) {
        EXPECT_EQ(main->openScreen("spmanage"), nullptr);
    }
    for (int i = 0; i < 20000 && (s->copying() || s->timer().isActive()); ++i)
        QTest::qWait(1);
    // The last box is taken because the question about closing the windows was recorded before it.
    EXPECT_EQ(boxes.last(), W("操作成功", "数据恢复成功！"));
    EXPECT_EQ(data.store().count(db::tables::kh), 1);
    EXPECT_EQ(company(), "旧名");
    QWidget* again = main->openScreen("khmanage");
    EXPECT_TRUE(again);
}

// The user editor of the operator screen stays on screen when its window closes; a restore closes
// it as well, since it reads the operator table.
TEST_F(RestoreScreen, TheUserEditorLeftOnScreenIsClosedToo)
{
    // The editor is reached as an operator would reach it: name and password confirmed first, then
    // the users button.
    auto* operators = qobject_cast<form::ModifyPassword*>(main->openScreen("modifypassword"));
    ASSERT_TRUE(operators);
    operators->nameBox()->setValue("admin");
    operators->passwordBox()->setText("secret");
    QTest::mouseClick(operators->confirmButton(), Qt::LeftButton);
    QTest::mouseClick(operators->usersButton(), Qt::LeftButton);
    QPointer<form::UserEditor> editor = operators->editor();
    ASSERT_TRUE(editor && editor->isVisible());
    auto* s = open<form::DatabaseBackup>("databasebackup");
    boxes.yes();
    run(s);
    EXPECT_EQ(boxes.last(), W("操作成功", "数据恢复成功！"));
    // The editor's deletion may still be waiting in the event queue, so it is carried out before
    // the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(data.store().count(db::tables::kh), 1);
}

} // namespace

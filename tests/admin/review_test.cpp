// The administration screens as a shop's administrator meets them in use: what another window
// changed meanwhile, and what a save then says.

#include "books.h"
#include "operators.h"

#include "database/backup.h"
#include "database/password.h"
#include "database/store.h"
#include "form/fpurview.h"
#include "form/modifypassword.h"
#include "menu/screens.h"
#include "session/session.h"
#include "support/boxes.h"
#include "support/keys.h"
#include "support/operators.h"
#include "support/tempdir.h"
#include "widgets/tablecombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace testing_support;
using app::Right;

namespace {

const QString kTitle = QStringLiteral("操作员管理");
const QString kDone = QStringLiteral("操作成功！");

// The operator screen with the user editor shown as the button opens it (after a confirmation the
// test makes itself), and a new password typed.
class OperatorsInUse : public admin_tests::Operators {
protected:
    form::UserEditor* shownEditor()
    {
        click(screen->usersButton());
        form::UserEditor* e = screen->editor();
        e->activateWindow();
        QApplication::setActiveWindow(e);
        return e;
    }
    void typeNewPassword(const QString& fresh)
    {
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
        type(screen->newPasswordBox(), fresh);
        type(screen->confirmBox(), fresh);
    }
};

// The operator whose password was confirmed is removed, or renamed, in the user editor before the
// new password is given: no row takes the new password, and the window must not say it did.
TEST_F(OperatorsInUse, ANewPasswordForAnOperatorNoLongerThereIsNotReportedAsChanged)
{
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "renamed");
        open();
        confirmAs("王芳", "wf");
        ASSERT_TRUE(screen->changeButton()->isEnabled());
        form::UserEditor* e = shownEditor();
        click(e->lastButton());
        ASSERT_EQ(e->numberBox()->text(), "0003");
        if (removed) {
            boxes.yes();
            click(e->removeButton());
            ASSERT_EQ(boxes.last(), W(kDone, "删除完毕"));
        } else {
            click(e->modifyButton());
            type(e->nameBox(), "王芳芳");
            boxes.yes().yes();
            click(e->saveButton());
            ASSERT_EQ(boxes.last(), W(kDone, "数据修改完毕"));
        }
        click(e->exitButton());
        boxes.clear();

        typeNewPassword("newpass");
        click(screen->changeButton());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_NE(boxes.last(), W(kTitle, "密码修改成功！"));
        EXPECT_EQ(boxes.shown().front().kind, msgbox::Kind::Stop);
        // Nobody's password became the new one.
        for (const db::Row& r : data.store().rows(db::tables::purview))
            EXPECT_FALSE(db::password::verify(r.text("密码"), "newpass")) << r.text("操作员编号").toStdString();
        if (!removed) {
            EXPECT_TRUE(db::password::verify(operatorNumbered("0003").text("密码"), "wf"));
        }
        // The confirmation starts again; the new password cannot be given meanwhile.
        EXPECT_TRUE(screen->confirmButton()->isEnabled());
        EXPECT_TRUE(screen->nameBox()->isEnabled());
        EXPECT_FALSE(screen->changeButton()->isEnabled());
        EXPECT_FALSE(screen->newPasswordBox()->isEnabled());
        boxes.clear();
        click(screen->exitButton());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!removed)
            break;
        addOperator(data.store(), "0003", "王芳", "wf", "3");
    }
}

// The rights screen makes an operator of level 3 a custom operator while the user editor shows
// it; a change of the name in the editor then writes the level it shows: it must be the level as
// it is now, not the one read when the editor reached the row.
TEST_F(OperatorsInUse, AChangeInTheEditorKeepsALevelSetMeanwhileInAnotherWindow)
{
    open();
    confirmAs("admin", "secret");
    form::UserEditor* e = shownEditor();
    click(e->lastButton());
    ASSERT_EQ(e->numberBox()->text(), "0003");
    ASSERT_EQ(e->levelBox()->text(), "3");
    // Meanwhile, in the rights screen: level 4 with the stock query only.
    data.store().update(db::tables::purview, db::Condition::exact("操作员编号", QStringLiteral("0003")),
                        {{"权限级别", [](const db::Row&) { return db::Value(QStringLiteral("4")); }}});
    click(e->modifyButton());
    EXPECT_EQ(e->levelBox()->text(), "4");
    type(e->nameBox(), "王芳芳");
    boxes.yes().yes();
    click(e->saveButton());
    EXPECT_EQ(boxes.last(), W(kDone, "数据修改完毕"));
    const db::Row row = operatorNumbered("0003");
    EXPECT_EQ(row.text("操作员姓名"), "王芳芳");
    EXPECT_EQ(row.text("权限级别"), "4");
}

// The operator on show in the editor is removed in another window before "修改": the editor says
// so rather than offering a row that is not there.
TEST_F(OperatorsInUse, ChangingAnOperatorRemovedMeanwhileIsToldAndNothingIsWritten)
{
    open();
    confirmAs("admin", "secret");
    form::UserEditor* e = shownEditor();
    click(e->lastButton());
    ASSERT_EQ(e->numberBox()->text(), "0003");
    data.store().removeMaster(db::tables::purview, "操作员编号", QStringLiteral("0003"));
    click(e->modifyButton());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.shown().front().kind, msgbox::Kind::Warning);
    // Still browsing, on a row that is there.
    EXPECT_FALSE(e->saveButton()->isEnabled());
    EXPECT_TRUE(e->modifyButton()->isEnabled());
    EXPECT_NE(e->numberBox()->text(), "0003");
    EXPECT_FALSE(operatorNumbered(e->numberBox()->text()).isNull());
    EXPECT_TRUE(operatorNumbered("0003").isNull());
}

// An operator added in the operator screen while the rights screen stands open, as an
// administrator goes from one to the other: the rights screen's list offers it, and its rights
// can be set there without closing the window first.
TEST_F(OperatorsInUse, AnOperatorAddedMeanwhileCanBeChosenInTheOpenRightsScreen)
{
    QPointer<form::FPurview> rights = qobject_cast<form::FPurview*>(menu::openScreen("fpurview", data.store(), &mainWindow));
    ASSERT_TRUE(rights);
    open();
    confirmAs("admin", "secret");
    form::UserEditor* e = shownEditor();
    click(e->addButton());
    type(e->numberBox(), "0009");
    type(e->levelBox(), "4");
    type(e->nameBox(), "新人");
    type(e->passwordBox(), "xr");
    boxes.yes();
    click(e->saveButton());
    ASSERT_EQ(boxes.last(), W(kDone, "数据保存完毕"));
    click(e->exitButton());
    boxes.clear();

    rights->activateWindow();
    QApplication::setActiveWindow(rights);
    widgets::TableComboBox* list = rights->nameList();
    list->setFocus();
    list->showPopup();
    QAbstractItemView* v = list->view();
    ASSERT_TRUE(v->isVisible());
    const int target = list->findText(QStringLiteral("新人"));
    ASSERT_GE(target, 0);
    if (!v->currentIndex().isValid())
        QTest::keyClick(v, Qt::Key_Down);
    for (int i = 0; i < 20 && v->currentIndex().row() < target; ++i)
        QTest::keyClick(v, Qt::Key_Down);
    for (int i = 0; i < 20 && v->currentIndex().row() > target; ++i)
        QTest::keyClick(v, Qt::Key_Up);
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(list->currentText(), QStringLiteral("新人"));
    EXPECT_EQ(rights->levelBox()->text(), "4");
    delete rights.data();
}

// ---- backups ----

// A file that nobody may replace or remove for as long as this lives (the file system's immutable
// flag: it holds for the superuser too, as a file locked by another program does on a desktop).
class ImmutableFile {
public:
    explicit ImmutableFile(const QString& path) : path_(QFile::encodeName(path)) { held_ = set(true); }
    ~ImmutableFile()
    {
        if (held_)
            set(false);
    }
    bool held() const { return held_; }

private:
    bool set(bool on)
    {
        const int fd = ::open(path_.constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    QByteArray path_;
    bool held_ = false;
};

std::optional<db::Error> backUp(db::Store& s, const QString& folder)
{
    db::BackupJob job(s, folder);
    admin_tests::wait(job);
    return job.failure();
}

// The earlier backup's second file cannot be replaced (locked, or read-only): the backup fails,
// and the folder must still hold the earlier backup as a pair, not the new first file beside the
// old second one, which a restore would bring in as books that never stood together.
TEST(BackupInUse, ABackupWhoseSecondFileCannotBeReplacedLeavesTheEarlierPair)
{
    TempData data;
    QTemporaryDir bak;
    data.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}, {"客户全称", QStringLiteral("东风汽配")}});
    ASSERT_FALSE(backUp(data.store(), bak.path()));
    const auto earlier = admin_tests::contentsOf(bak.path());
    for (const QString& file : {QStringLiteral("infodb.db"), QStringLiteral("partsdb.db")}) {
        SCOPED_TRACE(file.toStdString());
        ImmutableFile locked(QDir(bak.path()).filePath(file));
        if (!locked.held())
            GTEST_SKIP() << "no way to lock a file on this file system";
        // Both files of the books change.
        data.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00002")}, {"客户全称", QStringLiteral("一汽配件")}});
        data.store().update(db::tables::bdwdy, {}, {{"单位名称", [&](const db::Row&) { return db::Value(file); }}});
        const auto failure = backUp(data.store(), bak.path());
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->message().contains(QStringLiteral("原有的文件没有改动"))) << failure->message().toStdString();
        EXPECT_EQ(admin_tests::contentsOf(bak.path()), earlier);
    }
    // Unlocked, the backup goes through.
    ASSERT_FALSE(backUp(data.store(), bak.path()));
    EXPECT_NE(admin_tests::contentsOf(bak.path()), earlier);
}

// A backup stopped between its two files (killed, the power gone) leaves the earlier files aside
// as "<file>.old" and the new ones whole, in place or still "<file>.part": a restore from that
// folder finishes the backup first and brings in the new pair, never one new file beside an old.
TEST(BackupInUse, ARestoreFromABackupStoppedBetweenItsFilesFinishesItFirst)
{
    for (const char* aside : {"infodb.db", "partsdb.db"}) {
        SCOPED_TRACE(aside);
        TempData data;
        QTemporaryDir bak;
        ASSERT_FALSE(backUp(data.store(), bak.path()));
        const QString backedUp = admin_tests::booksOf(data.store());
        // Stopped with this file moved aside and its new copy not yet in its place.
        const QString file = QDir(bak.path()).filePath(QString::fromLatin1(aside));
        ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".old")));
        ASSERT_TRUE(QFile::copy(file + QStringLiteral(".old"), file + QStringLiteral(".part")));
        data.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00009")}, {"客户全称", QStringLiteral("后来的")}});
        ASSERT_NE(admin_tests::booksOf(data.store()), backedUp);
        db::RestoreJob job(data.store(), bak.path());
        admin_tests::wait(job);
        ASSERT_FALSE(job.failure()) << job.failure()->message().toStdString();
        job.replace();
        EXPECT_EQ(admin_tests::booksOf(data.store()), backedUp);
        EXPECT_EQ(admin_tests::filesIn(bak.path()), (QStringList{"infodb.db", "partsdb.db"}));
    }
}

} // namespace

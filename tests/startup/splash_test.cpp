// The splash: it gives way to the login on the first key or when its timer fires, once.

#include "widgets/picture.h"
#include "startup/splash.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Puts the working directory back when it leaves scope, also after an ASSERT that returns early.
// Create it before calling setCurrent(), since it notes the directory at construction; the setting
// belongs to the whole process and would carry over into later tests.
struct KeepCurrentDir {
    QString keep = QDir::currentPath();
    ~KeepCurrentDir() { QDir::setCurrent(keep); }
};

class SplashTest : public ::testing::Test {
protected:
    void show(int ms)
    {
        splash = new app::Splash(nullptr, ms);
        // Kept after closing, so that its timer can be looked at.
        splash->setAttribute(Qt::WA_DeleteOnClose, false);
        // Attached before show(), so that count() takes in whatever is emitted from the moment the
        // splash appears.
        spy = std::make_unique<QSignalSpy>(splash.data(), &app::Splash::passed);
        splash->show();
        splash->activateWindow();
        splash->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(splash));
    }
    // A test that builds its own splash leaves this pointer null; deleting null does nothing.
    void TearDown() override { delete splash.data(); }

    QPointer<app::Splash> splash;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(SplashTest, ShowsItsCaptionForFiveSecondsByDefault)
{
    app::Splash s(nullptr);
    EXPECT_EQ(s.windowTitle(), QStringLiteral("欢迎使用Ardenvo"));
    EXPECT_EQ(s.interval(), 5000);
    EXPECT_TRUE(s.isWindow());
}

TEST_F(SplashTest, KeyBeforeTheTimerHandsOverAtOnceAndTheTimerNoLongerFires)
{
    show(40);
    ASSERT_TRUE(splash->timerActive());
    QTest::keyClick(splash->windowHandle(), Qt::Key_A);
    EXPECT_EQ(spy->count(), 1);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->timerActive());
    QTest::qWait(120); // three intervals: a live timer would have fired
    EXPECT_EQ(spy->count(), 1);
}

TEST_F(SplashTest, TimerHandsOverWithoutAKey)
{
    show(10);
    // Returns as soon as the signal arrives; the 5000 ms are a ceiling for a slow machine, not a
    // delay.
    ASSERT_TRUE(spy->wait(5000));
    EXPECT_EQ(spy->count(), 1);
    EXPECT_FALSE(splash->isVisible());
    QTest::keyClick(splash->windowHandle(), Qt::Key_Space);
    EXPECT_EQ(spy->count(), 1);
}

TEST_F(SplashTest, GoesAwayOnceItHasHandedOver)
{
    // Built without show(int), which would turn deletion on close off; the one-minute timer leaves
    // the key as the cause of the handover.
    QPointer<app::Splash> s = new app::Splash(nullptr, 60 * 1000);
    s->show();
    QTest::keyClick(s, Qt::Key_Escape);
    // Deletion on close is a posted event, and no event loop runs here to deliver it, so it is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull());
}

TEST_F(SplashTest, ClosedFromOutsideItHandsOverNothing)
{
    show(60 * 1000);
    splash->close(); // as the shutdown handler does
    EXPECT_EQ(spy->count(), 0);
    EXPECT_FALSE(splash->timerActive());
}

TEST_F(SplashTest, ShowsThePictureOrAPlainBackground)
{
    KeepCurrentDir keep;
    // The picture is looked for from the working directory: the first half runs where it exists,
    // the second in an empty folder, where the palette's window colour must show at the corner and
    // the centre.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    {
        app::Splash s(nullptr);
        const QPixmap pic = widgets::picture(widgets::pictures::splash);
        ASSERT_FALSE(pic.isNull());
        EXPECT_EQ(s.size(), pic.size());
        EXPECT_NE(s.grab().toImage().pixelColor(5, 5), s.palette().color(QPalette::Window));
    }
    QTemporaryDir empty;
    QDir::setCurrent(empty.path());
    app::Splash s(nullptr);
    const QImage shot = s.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    for (QPoint at : {QPoint(5, 5), QPoint(shot.width() / 2, shot.height() / 2)})
        EXPECT_EQ(shot.pixelColor(at), s.palette().color(QPalette::Window));
}

} // namespace

// The home folder, the pictures and the environment settings.

#include "widgets/msgbox.h"
#include "widgets/picture.h"
#include "startup/home.h"
#include "session/setting.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts back the current directory when a test ends, also when an ASSERT leaves it early, since the
// first test below changes it for the whole process. That test moves away, calls enterHomeFolder
// and expects the pictures and the data directory to be found from there. The picture tests paint
// into small images and read single pixels, and the last test reads the button texts of boxes
// built after applySettings.
struct KeepCurrentDir {
    QString keep = QDir::currentPath();
    ~KeepCurrentDir() { QDir::setCurrent(keep); }
};

TEST(HomeFolder, StartedElsewhereTheProgramStillFindsItsFolders)
{
    KeepCurrentDir keep;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    // The picture has to be missing from here, or finding it below would say nothing about
    // enterHomeFolder.
    ASSERT_TRUE(widgets::picture(widgets::pictures::splash).isNull());

    ASSERT_TRUE(app::enterHomeFolder());
    // Canonical paths are compared because either side may be reached through a symbolic link.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    EXPECT_EQ(app::dataDirectory(), QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("database")));
    for (const QString& name : {widgets::pictures::splash, widgets::pictures::login, widgets::pictures::about, widgets::pictures::desktop})
        EXPECT_FALSE(widgets::picture(name).isNull()) << name.toStdString();
}

TEST(Pictures, MissingPictureIsPaintedAsPlainBackground)
{
    const QPixmap none = widgets::picture(QStringLiteral("no-such-picture.jpg"));
    EXPECT_TRUE(none.isNull());
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        widgets::paintCovering(p, img.rect(), none, QColor(10, 200, 30));
    }
    // Two opposite corners and the middle are read; the image was black before, so a spot left
    // unpainted shows.
    for (QPoint at : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15)})
        EXPECT_EQ(img.pixelColor(at), QColor(10, 200, 30));
}

TEST(Pictures, PictureCoversTheWholeRectangleKeepingItsProportions)
{
    // A picture twice as wide as high, left half red, right half blue, over a square: the
    // middle of the picture fills the square, both colours showing, nothing of the plain colour.
    QPixmap pic(200, 100);
    {
        QPainter p(&pic);
        p.fillRect(0, 0, 100, 100, Qt::red);
        p.fillRect(100, 0, 100, 100, Qt::blue);
    }
    QImage img(60, 60, QImage::Format_RGB32);
    {
        QPainter p(&img);
        widgets::paintCovering(p, img.rect(), pic, Qt::green);
    }
    // Covering 60 by 60 scales the picture from 200 by 100 to 120 by 60 and cuts 30 from each
    // side, which puts the change of colour at x = 30. Fitted inside instead, it would be 60 by 30
    // and leave green at y = 5 and y = 55.
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(5, 55), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(55, 30), QColor(Qt::blue));
}

TEST(Settings, StandardButtonsReadInChinese)
{
    // Has to run before the boxes are built, as the button texts are read from them right after.
    app::applySettings();
    auto box = msgbox::build(nullptr, msgbox::Kind::Question, QStringLiteral("t"), QStringLiteral("x"));
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    auto ok = msgbox::build(nullptr, msgbox::Kind::Stop, QStringLiteral("t"), QStringLiteral("x"));
    EXPECT_EQ(ok->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(ok->icon(), QMessageBox::Critical);
}

} // namespace

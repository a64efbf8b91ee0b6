// At start-up: a data directory that the system lets the program only read; the splash closed
// by the user.

#include "books_files.h"

#include "database/schema.h"
#include "startup/datadirectory.h"
#include "startup/splash.h"
#include "support/boxes.h"
#include "support/tempdir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QCloseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

using namespace testing_support;

namespace {

// Makes a file or a folder read-only for this process, and writable again when it goes. The
// permission bits bind every user but the superuser; for the superuser (the tests' machines run
// them so) the file is made immutable, which binds it too.
class ReadOnly {
public:
    explicit ReadOnly(const QString& path) : path_(path)
    {
        const bool folder = QFileInfo(path).isDir();
        if (::geteuid() != 0) {
            made_ = ::chmod(QFile::encodeName(path).constData(), folder ? 0555 : 0444) == 0;
            undo_ = [this, folder] { ::chmod(QFile::encodeName(path_).constData(), folder ? 0700 : 0600); };
        } else {
            made_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
            undo_ = [this] { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_}); };
        }
    }
    ~ReadOnly()
    {
        if (made_)
            undo_();
    }
    bool made() const { return made_; }

private:
    QString path_;
    bool made_ = false;
    std::function<void()> undo_;
};

using startup_tests::contents;
using startup_tests::mustNotAsk;

struct ReadOnlyCase {
    const char* what;
    bool folder;          // the data directory itself, else its two files
    const char* phrase;   // what the box says is wrong
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.what; }

class ReadOnlyBooks : public ::testing::TestWithParam<ReadOnlyCase> {};

// Copied from a disc or marked read-only, the books would open and then refuse every save the
// user makes: the start says so at once, naming what cannot be written, and changes nothing.
TEST_P(ReadOnlyBooks, TheStartSaysSoNamingWhatCannotBeWritten)
{
    TempData data;
    SKIP_ON_SERVER(data);
    data.close();
    const QString parts = QDir(data.dir()).filePath(db::schema::fileName(db::Container::Parts));
    const QString info = QDir(data.dir()).filePath(db::schema::fileName(db::Container::Info));
    std::vector<std::unique_ptr<ReadOnly>> held;
    for (const QString& p : GetParam().folder ? QStringList{data.dir()} : QStringList{parts, info}) {
        held.push_back(std::make_unique<ReadOnly>(p));
        if (!held.back()->made())
            GTEST_SKIP() << "this machine cannot make a file read-only for this process";
    }
    const auto before = contents(data.home());
    Boxes boxes;
    EXPECT_FALSE(app::openDataDirectory(data.dir(), mustNotAsk()));
    ASSERT_EQ(boxes.count(), 1);
    const msgbox::Shown& box = boxes.shown()[0];
    EXPECT_EQ(box.kind, msgbox::Kind::Stop);
    EXPECT_EQ(box.title, QStringLiteral("系统启动"));
    const QString named = QDir::toNativeSeparators(GetParam().folder ? data.dir() : parts);
    EXPECT_TRUE(box.text.contains(named)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromUtf8(GetParam().phrase))) << box.text.toStdString();
    EXPECT_EQ(contents(data.home()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyBooks,
                         ::testing::Values(ReadOnlyCase{"files", false, "只读"}, ReadOnlyCase{"folder", true, "只读"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The user closes the splash from the window system (its close command, Alt+F4) before it has
// handed over: the login opens as it would on a key. Nothing else in the program opens it, so a
// splash that went away without it would leave the run with nobody able to log in.
TEST(SplashClosedByTheUser, HandsOverToTheLoginOnce)
{
    auto* splash = new app::Splash(nullptr, 60 * 1000);
    QPointer<app::Splash> alive(splash);
    QSignalSpy passed(splash, &app::Splash::passed);
    splash->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    ASSERT_TRUE(splash->windowHandle());
    // As the window system asks: its close request reaches the splash's window.
    QCloseEvent request;
    QCoreApplication::sendEvent(splash->windowHandle(), &request);
    EXPECT_EQ(passed.count(), 1);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->timerActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    delete alive.data();
}

} // namespace

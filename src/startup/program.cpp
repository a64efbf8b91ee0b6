#include "startup/program.h"

#include "database/store.h"
#include "form/admin.h"
#include "menu/screens.h"
#include "menu/menumain.h"
#include "startup/desktopcover.h"
#include "startup/firstrun.h"
#include "startup/home.h"
#include "startup/mainwindow.h"
#include "startup/myquit.h"
#include "session/session.h"
#include "session/setting.h"

#include <QApplication>
#include <QScreen>
#include <QSessionManager>

namespace app {

Program::Program() : Program(Options{}) {}

Program::Program(Options options) : options_(std::move(options))
{
    if (!options_.askFirstOperator)
        options_.askFirstOperator = askFirstOperator;
}

Program::~Program()
{
    // Screens are children of the main window and go with it, before the store they use.
    main_.reset();
    store_.reset();
}

bool Program::start()
{
    // The folder that holds the program is the working directory: database/, images/ and
    // report/ are found beside it wherever the program was started from.
    enterHomeFolder(options_.home.isEmpty() ? programFolder() : options_.home);

    // The environment settings, before any window opens (also the boxes of the next step).
    applySettings();

    // The books, in the data directory or on the server the settings name: made at the first
    // start, checked every time.
    store_ = openBooks(booksPlace(), options_.askFirstOperator);
    if (!store_)
        return false;
    menu::registerScreens();

    // An empty main window, not shown until it is complete: the user never sees it half built.
    main_ = std::make_unique<MainWindow>(*store_);

    // The splash; it stays on its own while start-up goes on, then hands over to the login.
    splash_ = new Splash(main_.get(), options_.splashMs);
    QObject::connect(splash_, &Splash::passed, main_.get(), [this] { openLogin(); });
    splash_->show();

    // Maximised; sized to the working area as well, for a desktop that leaves maximising to
    // the program.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        main_->setGeometry(screen->availableGeometry());
    main_->setWindowState(Qt::WindowMaximized);
    main_->setWindowTitle(mainCaption());

    // Nobody has logged in: level 5, every right flag false.
    resetLogin();

    // The desktop picture behind every screen.
    main_->setCentralWidget(new DesktopCover(main_.get()));

    // The main menu.
    MainWindow* mw = main_.get();
    menu::install(*mw, {[mw](const QString& form) { mw->openScreen(form); }, [mw] { mw->quit(); }});

    // The user now sees the main window maximised, with its menu and desktop; the splash
    // stays in front of it.
    main_->showMaximized();
    if (splash_) {
        splash_->raise();
        splash_->activateWindow();
        splash_->setFocus();
    }

    // Every request to end runs the shutdown handler: the menu's exit and Alt+F4 (installed with
    // the menu), closing the main window (its close event), and the desktop session ending.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, mw, [mw](QSessionManager&) { mw->quit(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, mw, [mw] { mw->quit(); });
    return true;
}

void Program::openLogin()
{
    if (QWidget* login = main_->openScreen(form::Admin::kFormName)) {
        login->raise();
        login->activateWindow();
    }
}

int Program::run()
{
    const int rc = QApplication::exec();
    // The program leaves nothing of its own behind on the desktop: its windows and the store
    // close here, the screens first.
    main_.reset();
    store_.reset();
    return rc;
}

} // namespace app

/*
 * Maps form names to factories and opens screens through that map. registerScreens has to run
 * before the first openScreen, which would otherwise find no factory and return null. Opening goes
 * in a fixed order: look up, construct, give the screen its form name and help connection, then
 * show it. Help takes the same path, as openHelp calls openScreen for the help browser and then
 * picks the topic.
 */
#include "menu/screens.h"

#include "form/about.h"
#include "form/admin.h"
#include "form/bookscheck.h"
#include "form/chukudj.h"
#include "form/chukuquery.h"
#include "form/chukureports.h"
#include "form/chukuth.h"
#include "form/ckthquery.h"
#include "form/companyinfo.h"
#include "form/databasebackup.h"
#include "form/databasebak.h"
#include "form/fpurview.h"
#include "form/gysmanage.h"
#include "form/help.h"
#include "form/kcpandian.h"
#include "form/kcquery.h"
#include "form/kcreports.h"
#include "form/importdata.h"
#include "form/khmanage.h"
#include "form/labelprint.h"
#include "form/modifypassword.h"
#include "form/rukudj.h"
#include "form/rkthquery.h"
#include "form/rukuquery.h"
#include "form/rukureports.h"
#include "form/rukuth.h"
#include "form/spmanage.h"
#include "form/ygmanage.h"
#include "database/error.h"
#include "menu/gating.h"
#include "session/session.h"
#include "widgets/msgbox.h"

#include <QHash>
#include <QWidget>

namespace menu {

namespace {
// A local static is constructed on first use, so factories can be added at any point of start-up
// without depending on the order in which globals are initialised.
QHash<QString, Factory>& registry()
{
    static QHash<QString, Factory> r;
    return r;
}
} // namespace

// Stores the factories without running them, so a screen is built only when it is opened. The
// names have to match the commands of the menu's table exactly, since the menu passes an entry's
// command on as the form name.
void registerScreens()
{
    // Each screen adds its factory here, under its form name.
    addScreen(form::Admin::kFormName, [](db::Store& store, QWidget* mainWindow) { return new form::Admin(store, mainWindow); });
    addScreen(QStringLiteral("设置本单位信息"), [](db::Store& s, QWidget* w) { return new form::CompanyInfo(s, w); });
    addScreen(QStringLiteral("spmanage"), [](db::Store& s, QWidget* w) { return new form::SpManage(s, w); });
    addScreen(QStringLiteral("khmanage"), [](db::Store& s, QWidget* w) { return new form::KhManage(s, w); });
    addScreen(QStringLiteral("gysmanage"), [](db::Store& s, QWidget* w) { return new form::GysManage(s, w); });
    addScreen(QStringLiteral("ygmanage"), [](db::Store& s, QWidget* w) { return new form::YgManage(s, w); });
    addScreen(QString::fromLatin1(form::rukudj::kFormName), form::rukudj::create);
    addScreen(QString::fromLatin1(form::chukudj::kFormName), form::chukudj::create);
    addScreen(QString::fromLatin1(form::chukuth::kFormName), form::chukuth::create);
    addScreen(QString::fromLatin1(form::rukuth::kFormName), form::rukuth::create);
    addScreen(form::ModifyPassword::kFormName, [](db::Store& s, QWidget* w) { return new form::ModifyPassword(s, w); });
    addScreen(form::FPurview::kFormName, [](db::Store& s, QWidget* w) { return new form::FPurview(s, w); });
    addScreen(form::DatabaseBak::kFormName, [](db::Store& s, QWidget* w) { return new form::DatabaseBak(s, w); });
    addScreen(form::DatabaseBackup::kFormName, [](db::Store& s, QWidget* w) { return new form::DatabaseBackup(s, w); });
    addScreen(form::KcQuery::kFormName, [](db::Store& s, QWidget* w) { return new form::KcQuery(s, w); });
    addScreen(form::KcPandian::kFormName, [](db::Store& s, QWidget* w) { return new form::KcPandian(s, w); });
    addScreen(QString::fromLatin1(form::rukuquery::kFormName), form::rukuquery::create);
    addScreen(QString::fromLatin1(form::chukuquery::kFormName), form::chukuquery::create);
    addScreen(QString::fromLatin1(form::ckthquery::kFormName), form::ckthquery::create);
    addScreen(QString::fromLatin1(form::rkthquery::kFormName), form::rkthquery::create);
    addScreen(QString::fromLatin1(form::chukureports::kFormName), form::chukureports::create);
    addScreen(QString::fromLatin1(form::rukureports::kFormName), form::rukureports::create);
    addScreen(QString::fromLatin1(form::kcreports::kFormName), form::kcreports::create);
    addScreen(form::LabelPrint::kFormName, [](db::Store& s, QWidget* w) { return new form::LabelPrint(s, w); });
    // The import offers the tables whose screens the operator may open.
    addScreen(form::ImportData::kFormName, [](db::Store& s, QWidget* w) {
        // The rights are read each time the screen is opened, not at registration, so the list
        // follows whoever is logged in then.
        return new form::ImportData(s, w, importableTables(app::login()));
    });
    addScreen(form::BooksCheck::kFormName, [](db::Store& s, QWidget* w) { return new form::BooksCheck(s, w); });
    addScreen(form::Help::kFormName, [](db::Store& s, QWidget* w) { return new form::Help(s, w); });
    addScreen(form::About::kFormName, [](db::Store& s, QWidget* w) { return new form::About(s, w); });
}

// QHash::insert replaces the value of an existing key, so a second factory under the same name
// displaces the first.
void addScreen(const QString& formName, Factory factory)
{
    registry().insert(formName, std::move(factory));
}

bool hasScreen(const QString& formName)
{
    return registry().contains(formName);
}

// Returns null in three cases: no factory has the name, the factory threw db::Error (already
// reported in a message box), or the factory itself returned null. Other exceptions pass to the
// caller.
QWidget* openScreen(const QString& formName, db::Store& store, QWidget* mainWindow)
{
    auto it = registry().constFind(formName);
    if (it == registry().constEnd())
        return nullptr;
    QWidget* w = nullptr;
    try {
        w = (*it)(store, mainWindow);
    } catch (const db::Error& e) {
        // A screen that reads the books as it opens meets their failure there (a data file
        // damaged behind the program, the server's connection lost): it does not open, the
        // user is told why, and the menu stays usable.
        msgbox::stop(mainWindow, QStringLiteral("操作失败！"), e.message());
        return nullptr;
    }
    // The cast gives null for a null widget and for one that is not a form::Screen; the latter is
    // still shown below, but without a form name or F1 help.
    if (auto* screen = qobject_cast<form::Screen*>(w)) {
        screen->setFormName(formName);
        // F1: the screens never open one another; the browser opens here, beside the screen.
        QObject::connect(screen, &form::Screen::helpRequested, screen, [&store, mainWindow](const QString& from) {
            // store is captured by reference and mainWindow as a plain pointer, so both have to
            // outlive the screen. The screen is also the connection's context, so the connection
            // ends with it.
            openHelp(from, store, mainWindow);
        });
    }
    if (w) {
        // show alone can leave the window behind others or without the keyboard focus, hence raise
        // and activateWindow after it.
        w->show();
        w->raise();
        w->activateWindow();
    }
    return w;
}

// The topic is chosen once the browser is already shown. When opening failed the cast yields null,
// the topic is skipped and the caller gets null.
QWidget* openHelp(const QString& fromForm, db::Store& store, QWidget* mainWindow)
{
    QWidget* w = openScreen(form::Help::kFormName, store, mainWindow);
    if (auto* help = qobject_cast<form::Help*>(w))
        help->showTopicOfForm(fromForm);
    return w;
}

} // namespace menu

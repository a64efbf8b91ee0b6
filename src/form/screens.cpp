/*
 * Keeps one table from form name to factory: openScreen finds only names already put there by
 * addScreen, which registerScreens calls.
 */
#include "form/screens.h"

#include "form/admin.h"

#include <QHash>
#include <QWidget>

namespace form {

namespace {
QHash<QString, Factory>& registry()
{
    // Built on the first call, so adding a screen during static initialisation also works.
    static QHash<QString, Factory> r;
    return r;
}
} // namespace

void registerScreens()
{
    // Each screen adds its factory here, under its form name.
    addScreen(Admin::kFormName, [](db::Store& store, QWidget* mainWindow) { return new Admin(store, mainWindow); });
}

void addScreen(const QString& formName, Factory factory)
{
    // A second factory under the same name replaces the first.
    registry().insert(formName, std::move(factory));
}

bool hasScreen(const QString& formName)
{
    return registry().contains(formName);
}

QWidget* openScreen(const QString& formName, db::Store& store, QWidget* mainWindow)
{
    auto it = registry().constFind(formName);
    if (it == registry().constEnd())
        return nullptr;
    QWidget* w = (*it)(store, mainWindow);
    // A null from the factory is passed on to the caller, just as for an unknown name.
    if (w) {
        w->show();
        w->raise();
        w->activateWindow();
    }
    return w;
}

} // namespace form

#include "form/screens.h"

#include "form/chukudj.h"
#include "form/chukuth.h"
#include "form/rukudj.h"
#include "form/rukuth.h"

#include <QHash>
#include <QWidget>

namespace form {

namespace {
QHash<QString, Factory>& registry()
{
    static QHash<QString, Factory> r;
    return r;
}
} // namespace

void registerScreens()
{
    // Each screen adds its factory here, under its form name.
    addScreen(QString::fromLatin1(rukudj::kFormName), rukudj::create);
    addScreen(QString::fromLatin1(chukudj::kFormName), chukudj::create);
    addScreen(QString::fromLatin1(chukuth::kFormName), chukuth::create);
    addScreen(QString::fromLatin1(rukuth::kFormName), rukuth::create);
}

void addScreen(const QString& formName, Factory factory)
{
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
    if (w) {
        w->show();
        w->raise();
        w->activateWindow();
    }
    return w;
}

} // namespace form

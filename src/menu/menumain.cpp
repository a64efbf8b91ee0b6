#include "menu/menumain.h"

#include "menu/gating.h"
#include "session/session.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace menu {

namespace {

const char* kCommandProperty = "ardenvoCommand";
const char* kGroupProperty = "ardenvoGroup";

void gateGroup(QMenu* m)
{
    const auto g = Group(m->property(kGroupProperty).toInt());
    const app::LoginValues& v = app::login();
    m->menuAction()->setEnabled(groupEnabled(g, v));
    for (QAction* a : m->actions()) {
        const QString cmd = a->property(kCommandProperty).toString();
        if (!cmd.isEmpty())
            a->setEnabled(isEnabled(cmd, v));
    }
}

} // namespace

void refresh(QMenuBar* bar)
{
    for (QAction* pad : bar->actions())
        if (QMenu* m = pad->menu(); m && m->property(kGroupProperty).isValid())
            gateGroup(m);
}

void install(QMainWindow& window, Actions actions)
{
    QMenuBar* bar = window.menuBar();
    bar->clear();
    // The bar stays inside the main window, also on desktops with a global menu.
    bar->setNativeMenuBar(false);
    bar->setObjectName(QStringLiteral("menumain"));
    bar->show();

    for (const GroupDef& g : groups()) {
        QMenu* m = bar->addMenu(g.prompt);
        m->setObjectName(g.objectName);
        m->setProperty(kGroupProperty, int(g.group));
        for (const Entry& e : entries()) {
            if (e.group != g.group)
                continue;
            if (e.separator) {
                m->addSeparator();
                continue;
            }
            // Text after a tab is shown in the shortcut column as it stands ("ALT+F4").
            QAction* a = m->addAction(e.shortcutText.isEmpty() ? e.prompt : e.prompt + u'\t' + e.shortcutText);
            a->setObjectName(e.command);
            a->setProperty(kCommandProperty, e.command);
            if (e.command == kQuit) {
                a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
                // Alt+F4 ends the program from any of its windows.
                a->setShortcutContext(Qt::ApplicationShortcut);
                QObject::connect(a, &QAction::triggered, bar, [quit = actions.quit] { quit(); });
            } else {
                QObject::connect(a, &QAction::triggered, bar, [open = actions.open, form = e.command] { open(form); });
            }
        }
        // Each time the group opens, its commands follow the values as they are now, and so do
        // the other groups.
        QObject::connect(m, &QMenu::aboutToShow, bar, [bar] { refresh(bar); });
    }
    QObject::connect(&app::loginSignals(), &app::LoginSignals::changed, bar, [bar] { refresh(bar); });
    refresh(bar);
}

} // namespace menu

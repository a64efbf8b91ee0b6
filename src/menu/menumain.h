#pragma once
// `menumain`: the main menu on the main window's menu bar. Installed once at start-up and never
// rebuilt; only the enabled state of its entries changes. A group's commands are gated afresh
// each time the group opens, and the groups themselves whenever a group opens or the login
// announces new values.

#include <QString>

#include <functional>

class QMainWindow;
class QMenuBar;

namespace menu {

struct Actions {
    // Opens a new instance of the screen with this form name.
    std::function<void(const QString& formName)> open;
    // Ends the program through the shutdown handler.
    std::function<void()> quit;
};

// Empties the window's menu bar and installs the seven groups with their commands.
void install(QMainWindow& window, Actions actions);

// Gates every group and command of the bar over the login-wide values as they are now.
void refresh(QMenuBar* bar);

} // namespace menu

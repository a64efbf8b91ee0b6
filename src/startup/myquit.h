#pragma once
// The shutdown handler `myquit`, run for every request to end the program: the exit command of
// the menu, Alt+F4, closing the main window, and the desktop session ending.

#include <QList>

#include <functional>

class QWidget;

namespace app {

// The windows open besides the main window: the screens, the login, the splash, a box.
QList<QWidget*> openScreens(const QWidget* mainWindow);

// Takes the list of open screens first (a screen that closes leaves the list the platform
// keeps), closes each in turn so that each runs its own closing steps, then ends the run
// without further questions.
void myquit(const QWidget* mainWindow);

// How the run ends: the event loop is left and the process ends. Tests put a recorder in its
// place; an empty function restores the real end.
void setEndOfRun(std::function<void()> end);

} // namespace app

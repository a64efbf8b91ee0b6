/*
 * Closes the visible windows besides the main one, then ends the run. A window that refuses to
 * close does not stop the end, which is the function kept in endOfRun or, when that is empty,
 * leaving the event loop with code 0.
 */
#include "startup/myquit.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace app {

namespace {
std::function<void()>& endOfRun()
{
    static std::function<void()> f;
    return f;
}
} // namespace

QList<QWidget*> openScreens(const QWidget* mainWindow)
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == mainWindow || !w->isVisible())
            continue;
        const Qt::WindowType t = w->windowType();
        if (t == Qt::Popup || t == Qt::ToolTip || t == Qt::Desktop)
            continue;
        out << w;
    }
    return out;
}

void myquit(const QWidget* mainWindow)
{
    static bool running = false;
    if (running)
        return; // a screen's closing steps asked to end again
    running = true;
    // Guarded pointers turn null when a window is destroyed, so the closing loop can skip it.
    QList<QPointer<QWidget>> list;
    for (QWidget* w : openScreens(mainWindow))
        list << QPointer<QWidget>(w);
    for (const QPointer<QWidget>& w : list)
        if (w) // a screen may have closed another in its own closing steps
            w->close();
    // Cleared before the end function runs, so a later request, such as the one on aboutToQuit, is
    // not ignored.
    running = false;
    if (endOfRun())
        endOfRun()();
    else
        QCoreApplication::exit(0);
}

void setEndOfRun(std::function<void()> end)
{
    endOfRun() = std::move(end);
}

} // namespace app

#include "startup/mainwindow.h"

#include "database/store.h"
#include "menu/screens.h"
#include "startup/myquit.h"

#include <QCloseEvent>

namespace app {

QString mainCaption()
{
    // The two stand side by side, a blank apart so that the address reads as one.
    return kProductTitle + u' ' + kPublisherAddress;
}

MainWindow::MainWindow(db::Store& store) : store_(store)
{
    setObjectName(QStringLiteral("mainWindow"));
    // Saves copy their changes into the data files in passing now and then; doing it here,
    // between the user's actions, keeps every save equally quick.
    idleCheckpoint_.setInterval(30 * 1000);
    connect(&idleCheckpoint_, &QTimer::timeout, this, [this] { store_.checkpoint(); });
    idleCheckpoint_.start();
}

QWidget* MainWindow::openScreen(const QString& formName)
{
    return menu::openScreen(formName, store_, this);
}

void MainWindow::quit()
{
    myquit(this);
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    quit();
    e->accept();
}

} // namespace app

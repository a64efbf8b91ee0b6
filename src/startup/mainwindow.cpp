#include "startup/mainwindow.h"

#include "database/store.h"
#include "menu/screens.h"
#include "startup/myquit.h"

#include <QCloseEvent>
#include <QShortcut>

namespace app {

QString mainCaption()
{
    // The product title directly followed by the publisher's address, nothing between them.
    return kProductTitle + kPublisherAddress;
}

MainWindow::MainWindow(db::Store& store) : store_(store)
{
    setObjectName(QStringLiteral("mainWindow"));
    // Saves copy their changes into the data files in passing now and then; doing it here,
    // between the user's actions, keeps every save equally quick.
    idleCheckpoint_.setInterval(30 * 1000);
    connect(&idleCheckpoint_, &QTimer::timeout, this, [this] { store_.checkpoint(); });
    idleCheckpoint_.start();
    // F1 over the desktop opens the help browser as its menu command does (in a screen it opens
    // on that screen's topic).
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { menu::openHelp(QString(), store_, this); });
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

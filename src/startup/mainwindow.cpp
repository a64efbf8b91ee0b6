#include "startup/mainwindow.h"

#include "database/store.h"
#include "form/databasebackup.h"
#include "menu/screens.h"
#include "startup/myquit.h"

#include <QCloseEvent>
#include <QPointer>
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
    installRestoreHooks();
}

MainWindow::~MainWindow()
{
    // The screens go after this window's own part: none may call back into it.
    form::setRestoreHooks({});
}

QWidget* MainWindow::openScreen(const QString& formName)
{
    if (restoring_)
        return nullptr;
    return menu::openScreen(formName, store_, this);
}

void MainWindow::installRestoreHooks()
{
    auto others = [this](const QWidget* restoring) {
        QList<QPointer<QWidget>> out;
        for (QWidget* w : openScreens(this))
            if (w != restoring)
                out << QPointer<QWidget>(w);
        return out;
    };
    form::setRestoreHooks({
        [others](const QWidget* restoring) { return int(others(restoring).size()); },
        [others](const QWidget* restoring) {
            // A screen may leave another window behind as it closes (the user editor of the
            // operator screen stays on screen): a few rounds close those too.
            for (int round = 0; round < 3; ++round) {
                const auto list = others(restoring);
                if (list.isEmpty())
                    return true;
                for (const QPointer<QWidget>& w : list)
                    if (w)
                        w->close();
            }
            return others(restoring).isEmpty();
        },
        [this](bool running) { restoring_ = running; },
    });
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

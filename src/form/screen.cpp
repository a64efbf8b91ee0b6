#include "form/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

namespace form {

Screen::Screen(db::Store& store, QWidget* mainWindow, const QString& caption, Frame frame)
    : QWidget(mainWindow, Qt::Window), store_(store)
{
    setAttribute(Qt::WA_DeleteOnClose);
    Qt::WindowFlags f = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    if (frame == Frame::MinMaxClose)
        f |= Qt::WindowMinMaxButtonsHint;
    setWindowFlags(f);
    setWindowTitle(caption);
    // F1 anywhere in the window, whichever box has the focus.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] { helpKey(); });
}

void Screen::helpKey()
{
    emit helpRequested(formName_);
}

void Screen::centre()
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    adjustSize();
    QRect area = s->availableGeometry();
    move(area.center() - rect().center());
}

} // namespace form

#include "form/screen.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

#include <algorithm>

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

QRect Screen::ground() const
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect desktop = s ? s->availableGeometry() : QRect();
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    if (!main || !main->isVisible())
        return desktop;
    QRect ground(main->mapToGlobal(QPoint(0, 0)), main->size());
    if (auto* mw = qobject_cast<QMainWindow*>(main)) {
        if (QWidget* bar = mw->menuWidget(); bar && bar->isVisible())
            ground.setTop(bar->mapToGlobal(QPoint(0, bar->height())).y());
    }
    const QRect onDesktop = desktop.isValid() ? ground.intersected(desktop) : ground;
    return onDesktop.isEmpty() ? ground : onDesktop;
}

void Screen::centre()
{
    const QRect area = ground();
    if (area.isEmpty())
        return;
    // The frame the desktop draws around the window (caption bar and border): known once the
    // window has been on show; before, the main window's frame stands for it, or else the
    // style's caption bar.
    QSize frame = frameGeometry().size() - size();
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr; frame.height() <= 0 && main && main->isVisible())
        frame = main->frameGeometry().size() - main->size();
    if (frame.height() <= 0) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        frame = QSize(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 2 * border);
    }
    ensurePolished();
    const QSize room = (area.size() - frame).expandedTo(QSize(1, 1));
    resize(sizeHint().boundedTo(room).expandedTo(minimumSizeHint()).expandedTo(minimumSize()));
    const QSize whole = size() + frame;
    // Centred; where it does not fit, its left and top edges stay on the ground.
    int x = area.left() + (area.width() - whole.width()) / 2;
    int y = area.top() + (area.height() - whole.height()) / 2;
    x = std::max(area.left(), x);
    y = std::max(area.top(), y);
    move(x, y);
}

} // namespace form

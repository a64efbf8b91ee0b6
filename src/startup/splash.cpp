#include "startup/splash.h"

#include "widgets/picture.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace app {

namespace {
const QSize kPlainSize(560, 340);
}

Splash::Splash(QWidget* mainWindow, int showMs)
    : QWidget(mainWindow, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      picture_(widgets::picture(widgets::pictures::splash))
{
    setObjectName(QStringLiteral("main"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("欢迎使用Ardenvo"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(picture_.isNull() ? kPlainSize : picture_.size());
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    timer_.setSingleShot(true);
    timer_.setInterval(showMs);
    connect(&timer_, &QTimer::timeout, this, &Splash::pass);
}

void Splash::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!passed_ && !timer_.isActive())
        timer_.start();
}

void Splash::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    pass();
}

void Splash::closeEvent(QCloseEvent* e)
{
    // Closed by the user through the window system (its close command, Alt+F4), the splash hands
    // over as on a key: nothing else opens the login. Closed by the shutdown handler, it hands
    // over to nothing.
    if (e->spontaneous()) {
        e->accept();
        pass();
        return;
    }
    timer_.stop();
    e->accept();
}

void Splash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    widgets::paintCovering(p, rect(), picture_, palette().color(QPalette::Window));
}

void Splash::pass()
{
    if (passed_)
        return;
    passed_ = true;
    timer_.stop();
    close();
    emit passed();
}

} // namespace app

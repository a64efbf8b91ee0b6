/*
 * Paints the main window's ground from a copy of the picture fitted once per size: a resize drops
 * the copy, and the next paint rebuilds it before copying out the exposed part.
 */
#include "startup/desktopcover.h"

#include "widgets/picture.h"

#include <QPaintEvent>
#include <QPainter>

namespace app {

namespace {
// The plain ground when the picture is missing: a quiet slate blue.
const QColor kPlain(0x3a, 0x5a, 0x80);
} // namespace

DesktopCover::DesktopCover(QWidget* parent) : QWidget(parent), picture_(widgets::picture(widgets::pictures::desktop))
{
    setObjectName(QStringLiteral("ncover"));
    // Qt no longer clears the background first, so paintEvent has to fill the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void DesktopCover::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    scaled_ = QPixmap();
}

void DesktopCover::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    if (scaled_.size() != size() && !size().isEmpty()) {
        scaled_ = QPixmap(size());
        QPainter sp(&scaled_);
        widgets::paintCovering(sp, scaled_.rect(), picture_, kPlain);
    }
    p.drawPixmap(e->rect(), scaled_, e->rect());
}

} // namespace app

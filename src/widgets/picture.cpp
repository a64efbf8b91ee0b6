/*
 * Loads images by name and paints them centred and cropped over a plain fill, which stands alone
 * when there is no picture.
 */
#include "widgets/picture.h"

#include <QDir>
#include <QPainter>
#include <QRect>

namespace widgets {

QPixmap picture(const QString& fileName)
{
    QPixmap pm;
    pm.load(QDir::current().filePath(QStringLiteral("images/") + fileName));
    return pm;
}

void paintCovering(QPainter& p, const QRect& r, const QPixmap& pic, const QColor& plain)
{
    p.fillRect(r, plain);
    // Also keeps the scale below from dividing by zero.
    if (pic.isNull() || r.isEmpty())
        return;
    const QSize fitted = pic.size().scaled(r.size(), Qt::KeepAspectRatioByExpanding);
    // The part of the picture that covers the rectangle, centred.
    const double scale = double(fitted.width()) / pic.width();
    // A 400x200 picture over 100x100 gives scale 0.5, a 200x200 source and an offset of (100, 0).
    const QSizeF src(r.width() / scale, r.height() / scale);
    const QRectF from(QPointF((pic.width() - src.width()) / 2, (pic.height() - src.height()) / 2), src);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRectF(r), pic, from);
}

} // namespace widgets

#pragma once
// The pictures of the program, read from the images folder under the working directory. A
// picture that is missing or cannot be read is a null pixmap, and whoever shows it paints a
// plain background instead: a lost file never stops a screen from opening.

#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;
class QRect;

namespace widgets {

// The file names of the pictures.
namespace pictures {
inline const QString splash = QStringLiteral("welcome.jpg");
inline const QString login = QStringLiteral("adminbg2.bmp");
inline const QString about = QStringLiteral("about.jpg");
inline const QString desktop = QStringLiteral("desktop.jpg");
} // namespace pictures

QPixmap picture(const QString& fileName);

// Fills the rectangle with the plain colour, then the picture over all of it, keeping the
// picture's proportions and cutting what overflows on either side.
void paintCovering(QPainter& p, const QRect& r, const QPixmap& pic, const QColor& plain);

} // namespace widgets

// Draws the program's pictures (splash, login background, About box, desktop) into a folder.
// They are our own: a gear and the product's name on quiet blues. Run under the offscreen
// platform; the committed files in images/ were made with it:
//   QT_QPA_PLATFORM=offscreen build/bin/ardenvo_make_pictures images

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

// The first three run from dark to light and make the backgrounds: each gradient that fillGradient
// draws here ends in kDeep, starting from kMid or kLight. kAccent is kept for the front gear and
// the ruled lines, so changing it recolours those in the splash, login and About pictures
// together.
const QColor kDeep(0x12, 0x2c, 0x4f);
const QColor kMid(0x1f, 0x4e, 0x85);
const QColor kLight(0x3d, 0x7c, 0xc0);
const QColor kAccent(0xf0, 0xa2, 0x2e);

// The families are tried in order, so the first one installed decides the look of the Chinese
// text. The size is in pixels of the picture, which keeps the text inside its fixed boxes whatever
// the screen's resolution is.
QFont chinese(int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Used for the product name. Bold unless told otherwise, and with the space after a letter widened
// by 4 percent of that letter's width.
QFont latin(int pixelSize, bool bold = true)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setLetterSpacing(QFont::PercentageSpacing, 104);
    return f;
}

// A gear with a hub: the outline of `teeth` teeth between the two radii, a hole in the middle.
QPainterPath gear(QPointF c, double outer, double inner, int teeth)
{
    QPainterPath p;
    // The angle one tooth and its valley take up: with 14 teeth about 25.7 degrees.
    const double step = 2 * M_PI / teeth;
    for (int i = 0; i < teeth; ++i) {
        const double a = i * step;
        // One tooth as four corners: its foot, the two ends of its flat top, and its other foot.
        // With 14 teeth these lie at 0, 4.6, 12.3 and 17 degrees from the start of the step; the
        // last third of the step is left for the valley.
        const QPointF pts[] = {
            c + QPointF(inner * qCos(a), inner * qSin(a)),
            c + QPointF(outer * qCos(a + step * 0.18), outer * qSin(a + step * 0.18)),
            c + QPointF(outer * qCos(a + step * 0.48), outer * qSin(a + step * 0.48)),
            c + QPointF(inner * qCos(a + step * 0.66), inner * qSin(a + step * 0.66)),
        };
        // The first corner starts the outline. For later teeth the line from the previous tooth's
        // last foot to this one draws the valley between them.
        if (i == 0)
            p.moveTo(pts[0]);
        else
            p.lineTo(pts[0]);
        for (int k = 1; k < 4; ++k)
            p.lineTo(pts[k]);
    }
    // Draws the last valley, back to the first tooth, before the hub's circle is added as an
    // outline of its own.
    p.closeSubpath();
    p.addEllipse(c, inner * 0.42, inner * 0.42);
    // A point in the hub lies inside both outlines, an even count, and so stays unpainted: the
    // background shows through the hole.
    p.setFillRule(Qt::OddEvenFill);
    return p;
}

// The gradient runs from corner to corner, not straight down: `top` is the colour of the top left
// corner and `bottom` that of the bottom right one.
void fillGradient(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// The valleys lie at 80 percent of the outer radius: a gear of 120 has them at 96 and a hole of
// about 40. The painter's pen and brush are put back afterwards, so callers may draw gears between
// texts.
void drawGear(QPainter& p, QPointF c, double outer, const QColor& colour)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(gear(c, outer, outer * 0.80, 14));
    p.restore();
}

QImage welcome()
{
    QImage img(560, 340, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    fillGradient(p, img.rect(), kMid, kDeep);
    // Reaches past the top and right edges (70 - 120 is -50, 470 + 120 is 590 of 560), so that a
    // faint part of a gear fills the corner.
    drawGear(p, QPointF(470, 70), 120, QColor(255, 255, 255, 22));
    drawGear(p, QPointF(92, 128), 54, kAccent);
    // The centres of this gear and the accent one are about 83.4 pixels apart and the radii add up
    // to 84, so the tips just meet. Move or resize one and the other has to follow.
    drawGear(p, QPointF(150, 188), 30, QColor(255, 255, 255, 200));

    p.setPen(Qt::white);
    p.setFont(latin(48));
    p.drawText(QRect(200, 82, 340, 64), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ardenvo"));
    p.setFont(chinese(22));
    p.drawText(QRect(202, 148, 340, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("汽车配件进销存管理系统"));
    p.setPen(QPen(kAccent, 3));
    p.drawLine(204, 194, 360, 194);

    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(chinese(14));
    p.drawText(QRect(202, 204, 340, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("进货 · 销售 · 库存 · 报表"));

    p.fillRect(QRect(0, 290, 560, 50), QColor(0, 0, 0, 60));
    p.setFont(chinese(13));
    p.setPen(QColor(255, 255, 255, 210));
    p.drawText(QRect(24, 290, 300, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("按任意键进入系统"));
    // Ends at 236 + 300 = 536, which leaves the same margin of 24 on the right as the text before
    // it has on the left. The two boxes overlap, but the texts are aligned to opposite sides.
    p.drawText(QRect(236, 290, 300, 50), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("版本 3.0"));
    return img;
}

QImage loginBackground()
{
    QImage img(440, 270, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The controls sit on the light lower part; the band above carries the name.
    QLinearGradient light(0, 100, 0, 270);
    light.setColorAt(0, QColor(0xf4, 0xf7, 0xfb));
    light.setColorAt(1, QColor(0xe2, 0xea, 0xf4));
    // A new QImage holds undefined pixels, so the whole picture is painted first, and the band
    // then covers the upper 100 rows.
    p.fillRect(img.rect(), light);

    const QRect band(0, 0, 440, 100);
    fillGradient(p, band, kLight, kDeep);
    p.save();
    // The faint gear reaches down to 30 + 86 = 116, and the clip cuts it off at the band's lower
    // edge, 100. The restore below must come before the accent strip is drawn, since that strip
    // lies outside the clip.
    p.setClipRect(band);
    drawGear(p, QPointF(384, 30), 86, QColor(255, 255, 255, 26));
    p.restore();
    drawGear(p, QPointF(58, 50), 28, kAccent);

    p.setPen(Qt::white);
    p.setFont(latin(30));
    p.drawText(QRect(104, 14, 300, 42), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ardenvo"));
    p.setFont(chinese(15));
    p.drawText(QRect(106, 56, 300, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("汽车配件进销存管理系统"));
    p.fillRect(QRect(0, 100, 440, 3), kAccent);
    return img;
}

// The About box's ground: the box writes the title and the version over its right part, so the
// picture carries no words, only the gears on the left and a quiet one behind.
QImage about()
{
    QImage img(460, 260, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    fillGradient(p, img.rect(), kLight, kDeep);
    drawGear(p, QPointF(400, 210), 130, QColor(255, 255, 255, 20));
    // As on the splash, the two front gears just touch: the centres are about 70.7 apart and the
    // radii add up to 71.
    drawGear(p, QPointF(78, 100), 46, kAccent);
    drawGear(p, QPointF(128, 150), 25, QColor(255, 255, 255, 200));
    p.setPen(QPen(kAccent, 3));
    p.drawLine(170, 150, 330, 150);
    p.fillRect(QRect(0, 206, 460, 54), QColor(0, 0, 0, 50));
    return img;
}

QImage desktop()
{
    QImage img(1920, 1080, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The farthest corner, the bottom right, is about 1355 from this centre, so a radius of 1400
    // keeps the shading going right to the edges.
    QRadialGradient g(QPointF(760, 380), 1400);
    g.setColorAt(0, QColor(0x4a, 0x6f, 0x9a));
    g.setColorAt(1, QColor(0x1c, 0x33, 0x52));
    p.fillRect(img.rect(), g);
    drawGear(p, QPointF(1650, 250), 400, QColor(255, 255, 255, 14));
    drawGear(p, QPointF(1170, 520), 190, QColor(255, 255, 255, 10));
    drawGear(p, QPointF(180, 930), 260, QColor(255, 255, 255, 8));

    p.setPen(QColor(255, 255, 255, 70));
    p.setFont(latin(72));
    // Well inside the right edge: a window narrower than 16:9 cuts the picture's sides.
    p.drawText(QRect(0, 820, 1600, 100), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Ardenvo"));
    p.setFont(chinese(34));
    p.drawText(QRect(0, 918, 1600, 60), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("汽车配件进销存管理系统"));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts need an application object, so it has to exist before the first picture is drawn.
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("images");
    // Creates missing parent folders too and accepts a folder that is there. Its result isn't
    // looked at: a folder that can't be made shows up as a failed save below.
    QDir().mkpath(out);
    const QDir dir(out);
    struct Made {
        const char* name;
        QImage image;
        const char* format;
        int quality;
    } made[] = {
        {"welcome.jpg", welcome(), "JPG", 92},
        {"adminbg2.bmp", loginBackground(), "BMP", -1},
        {"about.jpg", about(), "JPG", 92},
        {"desktop.jpg", desktop(), "JPG", 88},
    };
    // The four pictures have been drawn by now, since the list above calls their functions. The
    // first one that can't be written ends the run with exit code 1, leaving those written before
    // it in place. A quality of -1 asks for the format's default.
    for (const Made& m : made) {
        const QString path = dir.filePath(QString::fromLatin1(m.name));
        if (!m.image.save(path, m.format, m.quality)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}

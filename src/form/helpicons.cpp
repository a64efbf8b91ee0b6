// The image list of the help browser: seven group icons and the one every topic shares, drawn
// here on a 16-unit grid so that they are sharp at any size. Each group icon is a white sign on
// a rounded square of its own colour; the topic icon is a page of text.

#include "form/helptopics.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <array>

namespace form::help {

namespace {

const QColor kWhite(0xff, 0xff, 0xff);

void tile(QPainter& p, const QColor& colour)
{
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(135), 0.8));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.6, 0.6, 14.8, 14.8), 3, 3);
}

// 1 日常业务: a trolley carrying goods in and out.
void daily(QPainter& p)
{
    tile(p, QColor(0x2f, 0x6f, 0xc0));
    p.setPen(QPen(kWhite, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath cart;
    cart.moveTo(2.6, 3.6);
    cart.lineTo(4.4, 3.6);
    cart.lineTo(5.8, 9.6);
    cart.lineTo(12.0, 9.6);
    cart.lineTo(13.2, 5.4);
    cart.lineTo(5.0, 5.4);
    p.drawPath(cart);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(6.6, 12.0), 1.3, 1.3);
    p.drawEllipse(QPointF(11.2, 12.0), 1.3, 1.3);
}

// 2 库存管理: boxes stacked in the store.
void stock(QPainter& p)
{
    tile(p, QColor(0xc0, 0x7a, 0x22));
    p.setPen(QPen(QColor(0xc0, 0x7a, 0x22).darker(130), 0.7));
    p.setBrush(kWhite);
    p.drawRect(QRectF(2.6, 8.4, 5.0, 4.8));
    p.drawRect(QRectF(8.4, 8.4, 5.0, 4.8));
    p.drawRect(QRectF(5.5, 3.0, 5.0, 4.8));
    p.setPen(QPen(QColor(0xc0, 0x7a, 0x22), 0.9));
    p.drawLine(QPointF(5.1, 8.4), QPointF(5.1, 10.2));
    p.drawLine(QPointF(10.9, 8.4), QPointF(10.9, 10.2));
    p.drawLine(QPointF(8.0, 3.0), QPointF(8.0, 4.8));
}

// 3 查询统计: a magnifying glass.
void query(QPainter& p)
{
    tile(p, QColor(0x1f, 0x93, 0x8c));
    p.setPen(QPen(kWhite, 1.6));
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(6.7, 6.7), 3.5, 3.5);
    p.setPen(QPen(kWhite, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.4, 9.4), QPointF(12.8, 12.8));
}

// 4 报表管理: a printed sheet with a bar chart.
void reports(QPainter& p)
{
    tile(p, QColor(0x3c, 0x9a, 0x3f));
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRect(QRectF(3.0, 8.0, 2.4, 5.0));
    p.drawRect(QRectF(6.8, 4.6, 2.4, 8.4));
    p.drawRect(QRectF(10.6, 6.6, 2.4, 6.4));
    p.setPen(QPen(kWhite, 0.9));
    p.drawLine(QPointF(2.2, 13.6), QPointF(13.8, 13.6));
}

// 5 基础信息管理: a record card with a portrait and lines.
void basic(QPainter& p)
{
    tile(p, QColor(0x7a, 0x4f, 0xb0));
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(2.2, 3.6, 11.6, 8.8), 1.2, 1.2);
    const QColor ink(0x7a, 0x4f, 0xb0);
    p.setBrush(ink);
    p.drawEllipse(QPointF(5.4, 6.6), 1.4, 1.4);
    QPainterPath body;
    body.moveTo(3.4, 11.0);
    body.quadTo(5.4, 7.6, 7.4, 11.0);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(QPen(ink, 1.0));
    for (double y : {6.0, 8.2, 10.4})
        p.drawLine(QPointF(8.6, y), QPointF(12.4, y));
}

// 6 系统管理: a gear.
void system(QPainter& p)
{
    tile(p, QColor(0x4f, 0x5d, 0x70));
    QPainterPath gear;
    const QPointF c(8, 8);
    const int teeth = 8;
    const double outer = 5.6, inner = 4.2, step = 2 * M_PI / teeth;
    for (int i = 0; i < teeth; ++i) {
        const double a = i * step;
        const QPointF pts[] = {
            c + QPointF(inner * qCos(a), inner * qSin(a)),
            c + QPointF(outer * qCos(a + step * 0.18), outer * qSin(a + step * 0.18)),
            c + QPointF(outer * qCos(a + step * 0.50), outer * qSin(a + step * 0.50)),
            c + QPointF(inner * qCos(a + step * 0.68), inner * qSin(a + step * 0.68)),
        };
        if (i == 0)
            gear.moveTo(pts[0]);
        else
            gear.lineTo(pts[0]);
        for (int k = 1; k < 4; ++k)
            gear.lineTo(pts[k]);
    }
    gear.closeSubpath();
    gear.addEllipse(c, 1.8, 1.8);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawPath(gear);
}

// 7 帮助: a question mark in a ring.
void helpSign(QPainter& p)
{
    tile(p, QColor(0xe0, 0x8a, 0x1e));
    p.setPen(QPen(kWhite, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath q;
    q.moveTo(5.4, 6.0);
    q.cubicTo(5.4, 2.8, 10.8, 2.8, 10.8, 5.8);
    q.cubicTo(10.8, 7.8, 8.0, 7.8, 8.0, 10.0);
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(8.0, 12.7), 1.15, 1.15);
}

// 8 every topic: a page of text with a turned corner.
void page(QPainter& p)
{
    QPainterPath sheet;
    sheet.moveTo(3.0, 1.2);
    sheet.lineTo(9.8, 1.2);
    sheet.lineTo(13.0, 4.4);
    sheet.lineTo(13.0, 14.8);
    sheet.lineTo(3.0, 14.8);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x5a, 0x6a, 0x80), 0.9));
    p.setBrush(kWhite);
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(9.8, 1.2);
    corner.lineTo(9.8, 4.4);
    corner.lineTo(13.0, 4.4);
    p.setBrush(QColor(0xd8, 0xe0, 0xea));
    p.drawPath(corner);
    p.setPen(QPen(QColor(0x3d, 0x7c, 0xc0), 1.0));
    for (double y : {6.6, 8.8, 11.0})
        p.drawLine(QPointF(5.0, y), QPointF(11.0, y));
    p.drawLine(QPointF(5.0, 13.0), QPointF(8.6, 13.0));
}

using Drawing = void (*)(QPainter&);
constexpr std::array<Drawing, kIconCount> kDrawings = {daily, stock, query, reports, basic, system, helpSign, page};

QPixmap draw(int n, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    kDrawings[size_t(n - 1)](p);
    return pm;
}

} // namespace

const QIcon& icon(int n)
{
    static const std::array<QIcon, kIconCount> icons = [] {
        std::array<QIcon, kIconCount> out;
        for (int i = 1; i <= kIconCount; ++i)
            for (int size : {16, 20, 24, 32, 40, 48})
                out[size_t(i - 1)].addPixmap(draw(i, size));
        return out;
    }();
    static const QIcon none;
    return n >= 1 && n <= kIconCount ? icons[size_t(n - 1)] : none;
}

} // namespace form::help

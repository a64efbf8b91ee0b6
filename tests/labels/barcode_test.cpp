// Barcodes: what each kind takes and refuses, and their bars as the painter draws them.

#include "report/barcode.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using report::Barcode;

TEST(Barcodes, WhatEachKindTakesAndRefuses)
{
    struct Case {
        Barcode::Symbology kind;
        QString text;
        QString error; // empty: encoded
    };
    const std::vector<Case> cases = {
        {Barcode::Symbology::Code128, QStringLiteral("SP00001"), {}},
        {Barcode::Symbology::Code128, QStringLiteral("1601-00012/A b"), {}},
        {Barcode::Symbology::Code128, QStringLiteral("A区-01"), QStringLiteral("含有条码不能表示的字符“区”")},
        {Barcode::Symbology::Code128, QString(), QStringLiteral("没有内容")},
        {Barcode::Symbology::Ean13, QStringLiteral("690123456789"), {}},
        {Barcode::Symbology::Ean13, QStringLiteral("6901234567892"), {}},
        {Barcode::Symbology::Ean13, QStringLiteral("6901234567890"), QStringLiteral("不是有效的 EAN-13 编号（校验位不对）")},
        {Barcode::Symbology::Ean13, QStringLiteral("SP00001"), QStringLiteral("EAN-13 条码只能是 12 或 13 位数字")},
        {Barcode::Symbology::Qr, QStringLiteral("A区-01 货架"), {}},
    };
    for (const Case& c : cases) {
        const Barcode b = Barcode::encode(c.kind, c.text);
        EXPECT_EQ(b.error(), c.error) << c.text.toStdString();
        EXPECT_EQ(b.ok(), c.error.isEmpty());
        if (b.ok()) {
            EXPECT_FALSE(b.bars().empty());
        }
    }
}

TEST(Barcodes, ACode128IsElevenModulesASymbolAndItsBarsAreSnappedToWholeDots)
{
    // Start B, S, P, code C, 00, 00, switch to B... whichever zint chooses, every symbol is 11
    // modules and the stop 13, and the bars and spaces add up to it.
    const Barcode b = Barcode::encode(Barcode::Symbology::Code128, QStringLiteral("SP00001"));
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(int(b.modulesWide() - 13) % 11, 0);
    double ink = 0;
    for (const QRectF& r : b.bars())
        ink += r.width();
    EXPECT_GT(ink, b.modulesWide() / 3);
    EXPECT_LT(ink, b.modulesWide() * 2 / 3);
    // On a device of 8 dots to the unit, a module of 4.3 units' worth is made a whole 4 dots.
    QImage img(2000, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const double module = 4.3;
    const QRectF box(10, 10, module * (b.modulesWide() + 20), 200);
    const QRectF drawn = b.paint(p, box, 1.0);
    p.end();
    EXPECT_DOUBLE_EQ(drawn.width(), 4 * b.modulesWide());
    EXPECT_TRUE(box.contains(drawn));
    // The first bar begins at a whole dot and is black from edge to edge.
    const int x = int(drawn.left());
    EXPECT_EQ(drawn.left(), x);
    EXPECT_EQ(img.pixelColor(x, 100), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(x - 1, 100), QColor(Qt::white));
}

} // namespace

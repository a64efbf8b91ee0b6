#include "report/barcode.h"

#include <QPainter>
#include <QPainterPath>

#include <zint.h>

#include <cmath>
#include <memory>

namespace report {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// A module narrower than this many dots is drawn at its exact width rather than snapped.
constexpr double kSnapFromDots = 2.0;

} // namespace

Barcode::Symbology Barcode::named(const QString& name)
{
    if (name == u"ean13")
        return Symbology::Ean13;
    if (name == u"qr")
        return Symbology::Qr;
    return Symbology::Code128;
}

double Barcode::quietZone() const
{
    switch (symbology_) {
    case Symbology::Code128: return 10;
    case Symbology::Ean13: return 11;
    case Symbology::Qr: return 4;
    }
    return 10;
}

Barcode Barcode::encode(Symbology symbology, const QString& text)
{
    Barcode b;
    b.symbology_ = symbology;
    if (text.isEmpty()) {
        b.error_ = QStringLiteral("没有内容");
        return b;
    }
    // A scanner types what a linear code holds as keys: printable ASCII only, nothing that a
    // keyboard layout could turn into something else.
    if (symbology != Symbology::Qr) {
        for (QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
                b.error_ = QStringLiteral("含有条码不能表示的字符“%1”").arg(c);
                return b;
            }
    }
    if (symbology == Symbology::Ean13) {
        bool digits = text.size() == 12 || text.size() == 13;
        for (QChar c : text)
            digits = digits && c.isDigit();
        if (!digits) {
            b.error_ = QStringLiteral("EAN-13 条码只能是 12 或 13 位数字");
            return b;
        }
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
    if (!s) {
        b.error_ = QStringLiteral("内存不足");
        return b;
    }
    s->symbology = symbology == Symbology::Qr ? BARCODE_QRCODE : symbology == Symbology::Ean13 ? BARCODE_EANX : BARCODE_CODE128;
    s->input_mode = UNICODE_MODE;
    s->show_hrt = 0;
    s->output_options = BARCODE_NO_QUIET_ZONES;
    s->scale = 1;
    const QByteArray utf8 = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                     int(utf8.size()), 0);
    if (rc >= ZINT_ERROR || !s->vector || s->width <= 0 || s->rows <= 0) {
        b.error_ = symbology == Symbology::Ean13 ? QStringLiteral("不是有效的 EAN-13 编号（校验位不对）")
                                                 : QStringLiteral("不能印成条码");
        return b;
    }
    // The vector is in zint's own units: a module is its width over the symbol's modules.
    const double unit = double(s->vector->width) / double(s->width);
    b.wide_ = s->width;
    const bool twoD = symbology == Symbology::Qr;
    b.high_ = twoD ? s->rows : 1;
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) // only the ink; white rectangles are the ground
            continue;
        const double x = r->x / unit, w = r->width / unit;
        if (twoD)
            b.bars_.emplace_back(x, r->y / unit, w, r->height / unit);
        else
            b.bars_.emplace_back(x, 0, w, 1);
    }
    return b;
}

QRectF Barcode::paint(QPainter& p, const QRectF& box, double dotsPerUnit) const
{
    if (!ok() || bars_.empty() || box.width() <= 0 || box.height() <= 0)
        return {};
    const double q = quietZone();
    double module = (box.width()) / (wide_ + 2 * q);
    if (twoDimensional())
        module = std::min(module, box.height() / (high_ + 2 * q));
    // A whole number of dots to the module keeps every bar as wide as it should be on a printer.
    if (dotsPerUnit > 0 && module * dotsPerUnit >= kSnapFromDots)
        module = std::floor(module * dotsPerUnit) / dotsPerUnit;
    const double w = wide_ * module;
    const double h = twoDimensional() ? high_ * module : box.height();
    double x0 = box.left() + (box.width() - w) / 2;
    double y0 = box.top() + (box.height() - h) / 2;
    if (dotsPerUnit > 0 && module * dotsPerUnit >= kSnapFromDots) {
        x0 = std::round(x0 * dotsPerUnit) / dotsPerUnit;
        y0 = std::round(y0 * dotsPerUnit) / dotsPerUnit;
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& r : bars_) {
        if (twoDimensional())
            path.addRect(QRectF(x0 + r.x() * module, y0 + r.y() * module, r.width() * module, r.height() * module));
        else
            path.addRect(QRectF(x0 + r.x() * module, y0, r.width() * module, h));
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(path, Qt::black);
    p.restore();
    return QRectF(x0, y0, w, h);
}

} // namespace report

#pragma once
// Barcodes for labels, encoded by libzint and kept as the rectangles of their bars (or, for a QR
// code, of its modules), so that they are painted as vectors: sharp in a PDF at any zoom and on
// any printer. A barcode is measured in modules (its narrowest bar); where it is painted, the
// module is made a whole number of the device's dots, so that every bar has the width it should.

#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace report {

class Barcode {
public:
    enum class Symbology { Code128, Ean13, Qr };

    // "code128", "ean13", "qr"; Code128 for anything else.
    static Symbology named(const QString& name);
    // Encodes text; a text that the symbology cannot carry gives a barcode that is not ok().
    static Barcode encode(Symbology symbology, const QString& text);

    bool ok() const { return error_.isEmpty(); }
    // Why the text cannot be this barcode, in Chinese.
    const QString& error() const { return error_; }
    bool twoDimensional() const { return symbology_ == Symbology::Qr; }
    // The size of the symbol in modules, its quiet zones aside.
    double modulesWide() const { return wide_; }
    double modulesHigh() const { return high_; }
    // The quiet zone each side wants, in modules.
    double quietZone() const;
    // The bars in modules; for a linear code each spans the symbol's height (y 0, height 1).
    const std::vector<QRectF>& bars() const { return bars_; }

    // Paints the barcode filling `box` (in the painter's units), its quiet zones inside the box,
    // centred; `dotsPerUnit` is the device's dots in one unit of the painter, to snap the module
    // to whole dots where the device is fine enough for it. Returns the rectangle the bars take.
    QRectF paint(QPainter& painter, const QRectF& box, double dotsPerUnit) const;

private:
    Symbology symbology_ = Symbology::Code128;
    QString error_;
    double wide_ = 0, high_ = 0;
    std::vector<QRectF> bars_;
};

} // namespace report

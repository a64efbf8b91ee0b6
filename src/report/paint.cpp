/*
 * Draws one laid-out page with a QPainter, turning its bands into text, rules, fills and barcodes.
 * The painting object lives for a single page: its constructor takes the device's resolution and
 * the fonts, then paint() goes either to the label sheet or to head, bands, page total and foot.
 * Positions are kept in millimetres; r() and mm() turn them into dots, so text() takes a box in
 * dots while rule() takes millimetres. Two things carry over between drawing calls: the open run
 * of table rows, which endRun() closes, and the font last set, which use() compares against.
 */
#include "report/paint.h"

#include "report/barcode.h"
#include "report/document.h"
#include "session/setting.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <optional>

namespace report {

// Tries the value's alternatives in turn. Whatever is not text, a number or a date must be a bool,
// because std::get throws for anything else.
QString printedValue(const db::Row& row, int field)
{
    const db::Value& v = row.at(field);
    if (auto* s = std::get_if<QString>(&v))
        return *s;
    if (auto* n = std::get_if<db::Fixed2>(&v))
        return n->toDisplayString();
    if (auto* d = std::get_if<QDate>(&v))
        return app::Settings::instance().formatDate(*d);
    return std::get<bool>(v) ? QStringLiteral("是") : QStringLiteral("否");
}

namespace {

const QColor kInk(0x1a, 0x1a, 0x1a);
const QColor kSoftInk(0x44, 0x44, 0x44);
const QColor kRule(0x55, 0x55, 0x55);
const QColor kHeadFill(0xec, 0xec, 0xec);
const QColor kTotalFill(0xf6, 0xf6, 0xf6);

// The layout's font where it is installed, else the CJK font the set-up installs.
QString familyOf(const QString& wanted)
{
    // Read on the first call and kept for the life of the program, so a font added later is not
    // seen until a restart.
    static const QStringList installed = QFontDatabase::families();
    if (installed.contains(wanted, Qt::CaseInsensitive))
        return wanted;
    for (const char* f : {"WenQuanYi Micro Hei", "Noto Sans CJK SC"})
        if (installed.contains(QLatin1String(f), Qt::CaseInsensitive))
            return QString::fromLatin1(f);
    return wanted;
}

// A font with its measures on the device, made once per page rather than once per cell.
struct Face {
    // The same point size has different widths in dots on a screen image and on a printer, hence
    // the device. The cast is needed because QFontMetricsF takes a non-const pointer.
    Face(const QFont& f, const QPaintDevice* d) : font(f), metrics(f, const_cast<QPaintDevice*>(d)) {}
    QFont font;
    QFontMetricsF metrics;
};

class PagePainter {
public:
    PagePainter(QPainter& p, const Document& doc) : p_(p), doc_(doc), l_(doc.layout()), g_(doc.geometry())
    {
        const QPaintDevice* d = p.device();
        // Dots per millimetre: a device of 300 dots per inch gives 300 / 25.4, about 11.81, so a
        // row 6 mm high takes about 71 dots. The vertical resolution serves both directions.
        k_ = d->logicalDpiY() / 25.4;
        base_ = QFont(familyOf(l_.fontFamily));
        base_.setPointSizeF(l_.fontPoints);
        base_.setStyleHint(QFont::SansSerif);
        base_.setHintingPreference(QFont::PreferNoHinting);
        QFont bold = base_;
        bold.setBold(true);
        baseFace_.emplace(base_, d);
        boldFace_.emplace(bold, d);
        bold_ = bold;
        for (const Column& c : l_.columns)
            if (c.total) {
                // The index is the column's address less the start of the array, which works only
                // while the loop takes the columns by reference. It stays -1 when no column is
                // summed.
                firstTotal_ = int(&c - l_.columns.data());
                break;
            }
    }

    void paint(const Page& page)
    {
        if (l_.labels) {
            p_.save();
            p_.setRenderHint(QPainter::Antialiasing, true);
            p_.setRenderHint(QPainter::TextAntialiasing, true);
            labels(page);
            p_.restore();
            return;
        }
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing, true);
        p_.setRenderHint(QPainter::TextAntialiasing, true);
        head();
        const double top = g_.bodyTop();
        // The page's total follows its last line; on the last page the report's total comes after
        // it, in the room kept for the page total.
        double pageTotalAt = top + page.used + 1;
        for (const Band& b : page.bands) {
            double y = top + b.top;
            // The report's total gives up its place to the page's total and moves down by that
            // one's height. With the band at 100 mm and a page total 7 mm high, the page total
            // goes at 101 and grandTotal() is given 107.
            if (b.kind == Band::Kind::GrandTotal && g_.pageTotal() > 0) {
                pageTotalAt = y + 1;
                y += g_.pageTotal();
            }
            switch (b.kind) {
            // endRun() comes first so that the column rules stop at the last row above and do not
            // run through the head. Column heads and totals close the run themselves, and closing
            // it twice does nothing. Voucher bands need a layout with a voucher, since l_.voucher
            // is dereferenced for them.
            case Band::Kind::VoucherHead: endRun(); voucherHead(y, b); break;
            case Band::Kind::ColumnHeads: columnHeads(y); break;
            case Band::Kind::Line: line(y, b.row); break;
            case Band::Kind::VoucherTotal: total(y, l_.voucher->totalLabel, b.sums, false); break;
            case Band::Kind::GrandTotal: endRun(); grandTotal(y, b); break;
            case Band::Kind::Label: break;
            }
        }
        // A page may end on a plain line with the run still open; without this call its column
        // rules would be missing.
        endRun();
        if (g_.pageTotal() > 0)
            total(pageTotalAt, l_.pageTotalLabel, page.sums, true);
        foot(page);
        p_.restore();
    }

private:
    QRectF r(double x, double y, double w, double h) const { return QRectF(x * k_, y * k_, w * k_, h * k_); }
    double mm(double v) const { return v * k_; }

    QFont scaled(const QFont& f, double by) const
    {
        QFont s = f;
        s.setPointSizeF(f.pointSizeF() * by);
        return s;
    }

    void text(const QRectF& box, const QString& s, Qt::Alignment align, const QFont& font, const QColor& ink = kInk)
    {
        const Face face(font, p_.device());
        text(box, s, align, face, ink);
    }

    void text(const QRectF& box, const QString& s, Qt::Alignment align, const Face& face, const QColor& ink = kInk)
    {
        if (s.isEmpty())
            return;
        use(face.font, ink);
        const double room = box.width();
        const double wide = face.metrics.horizontalAdvance(s);
        QString shown = s;
        if (wide > room) {
            if (align & Qt::AlignRight) {
                // A number is never cut short: it is set smaller until it fits.
                QFont smaller = face.font;
                // Width follows point size, so scaling by room / wide makes the text fit: 10
                // points for a text of 120 dots in a room of 90 becomes 7.5 points.
                smaller.setPointSizeF(face.font.pointSizeF() * room / wide);
                p_.setFont(smaller);
                // The painter now holds the smaller font, not the face's. Forgetting the last one
                // makes the next use() set its font again.
                font_ = nullptr;
            } else {
                shown = face.metrics.elidedText(s, Qt::ElideRight, room);
            }
        }
        p_.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    }

    // Sets the painter's font and ink only when they change: each change is written to a PDF.
    void use(const QFont& font, const QColor& ink)
    {
        // The address alone is not enough: the Face made inside text() is gone when that call
        // returns, and another may later stand at the same address with a different font.
        // Comparing the painter's own font catches that.
        if (font_ != &font || !(p_.font() == font)) {
            p_.setFont(font);
            font_ = &font;
        }
        // Style and width are tested as well as colour because rule() and the label outlines leave
        // their own pens behind.
        if (p_.pen().style() != Qt::SolidLine || p_.pen().color() != ink || p_.pen().widthF() != 0) {
            p_.setPen(QPen(ink, 0));
        }
    }

    void rule(double x1, double y1, double x2, double y2, double width, const QColor& c = kRule)
    {
        const QPen pen(c, mm(width), Qt::SolidLine, Qt::FlatCap);
        if (p_.pen() != pen)
            p_.setPen(pen);
        p_.drawLine(QPointF(mm(x1), mm(y1)), QPointF(mm(x2), mm(y2)));
    }

    // The business's name and details, the report's title and the print date, and a double rule.
    void head()
    {
        const double x = g_.left(), w = g_.bodyWidth();
        double y = g_.pageHeadTop();
        const Letterhead& h = doc_.letterhead();
        if (l_.companyName) {
            text(r(x, y, w, g_.companyNameHeight()), h.companyName, Qt::AlignHCenter, scaled(bold_, 1.6));
            y += g_.companyNameHeight();
        }
        if (g_.companyDetailsHeight() > 0) {
            QStringList parts;
            for (auto& [label, value] : h.details)
                parts << label + QStringLiteral("：") + value;
            text(r(x, y, w, g_.companyDetailsHeight()), parts.join(QStringLiteral("　　")), Qt::AlignHCenter, scaled(base_, 0.9), kSoftInk);
            y += g_.companyDetailsHeight();
        }
        // Title and date each get three fifths of the width, one from the left and one up to the
        // right edge, so either may pass the middle: at 190 mm they take 0 to 114 and 76 to 190.
        text(r(x, y, w * 0.6, g_.titleHeight()), l_.title, Qt::AlignLeft, scaled(bold_, 1.25));
        QString date = l_.printDateText;
        date.replace(QStringLiteral("{date}"), app::Settings::instance().formatDate(h.printDate));
        text(r(x + w * 0.4, y, w * 0.6, g_.titleHeight()), date, Qt::AlignRight, *baseFace_, kSoftInk);
        y += g_.titleHeight() + 0.6;
        rule(x, y, x + w, y, 0.5, kInk);
        rule(x, y + 0.9, x + w, y + 0.9, 0.15, kInk);
    }

    void foot(const Page& page)
    {
        QString n = l_.pageNumberText;
        n.replace(QStringLiteral("{page}"), QString::number(page.number));
        text(r(g_.left(), g_.footTop() + 1, g_.bodyWidth(), g_.footHeight() - 1), n, Qt::AlignHCenter, scaled(base_, 0.9), kSoftInk);
    }

    // A voucher's title, spaced and underlined twice, over its head fields three to a row.
    void voucherHead(double y, const Band& b)
    {
        const Voucher& v = *l_.voucher;
        const double x = g_.left(), w = g_.bodyWidth();
        // The title spaced out, as a printed voucher's is; a voucher carried over says so after it.
        QFont title = scaled(bold_, 1.5);
        title.setLetterSpacing(QFont::AbsoluteSpacing, mm(1.2));
        const QFont note = scaled(bold_, 1.1);
        const Face spaced(title, p_.device()), plain(note, p_.device());
        const QString more = b.continued ? QStringLiteral("（续）") : QString();
        // Letter spacing also follows the last character: it is not part of the title's width.
        const double titleWidth = spaced.metrics.horizontalAdvance(v.title) / k_ - (v.title.isEmpty() ? 0 : 1.2);
        const double moreWidth = plain.metrics.horizontalAdvance(more) / k_;
        const double left = x + (w - titleWidth - moreWidth) / 2;
        const double h = g_.voucherTitle() - 1.5;
        // The measured advance still holds the 1.2 mm after the last character, so the box needs
        // its 2 mm of slack; in a box of exactly titleWidth the text would count as too wide and
        // be cut with an ellipsis.
        text(r(left, y, titleWidth + 2, h), v.title, Qt::AlignLeft, spaced);
        if (!more.isEmpty())
            text(r(left + titleWidth, y, moreWidth + 1, h), more, Qt::AlignLeft, plain);
        const double uy = y + g_.voucherTitle() - 1.6;
        const double ux = left - 2, uw = titleWidth + 4;
        rule(ux, uy, ux + uw, uy, 0.3, kInk);
        rule(ux, uy + 0.7, ux + uw, uy + 0.7, 0.3, kInk);
        const int per = Geometry::kHeadFieldsPerRow;
        const double cw = w / per;
        for (size_t i = 0; i < v.fields.size(); ++i) {
            const HeadField& f = v.fields[i];
            // The remainder gives the column and the quotient the row: with three to a row, the
            // field at index 4 goes to column 1 of row 1, counted from 0.
            const double fx = x + cw * double(int(i) % per);
            const double fy = y + g_.voucherTitle() + g_.voucherFieldRow() * double(int(i) / per);
            const QString label = f.label + QStringLiteral("：");
            const double lw = boldFace_->metrics.horizontalAdvance(label) / k_;
            text(r(fx, fy, lw + 0.5, g_.voucherFieldRow()), label, Qt::AlignLeft, *boldFace_);
            text(r(fx + lw, fy, cw - lw - 2, g_.voucherFieldRow()), printedValue(b.row, f.field), Qt::AlignLeft, *baseFace_);
        }
    }

    // The rules of the rows of a table: a rule under each row as it is drawn, and the rules between
    // the columns once for each run of rows (a row at a time would write them ten times over).
    void rowRules(double y, bool topRule)
    {
        const double x = g_.left(), h = g_.line();
        const auto& e = g_.columnEdges();
        if (topRule)
            rule(x, y, x + e.back(), y, 0.3);
        rule(x, y + h, x + e.back(), y + h, 0.15);
        // The first row of a run fixes its top and each row moves its bottom, so endRun() can draw
        // a vertical rule in one stroke. A negative top means that no run is open.
        if (runTop_ < 0)
            runTop_ = y;
        runBottom_ = y + h;
    }

    void endRun()
    {
        if (runTop_ < 0)
            return;
        const double x = g_.left();
        const auto& e = g_.columnEdges();
        for (size_t i = 0; i < e.size(); ++i) {
            const bool outer = i == 0 || i + 1 == e.size();
            rule(x + e[i], runTop_, x + e[i], runBottom_, outer ? 0.3 : 0.15);
        }
        runTop_ = -1;
    }

    // Leaves 1 mm clear on both sides: with edges at 0, 20 and 50, cell(y, 1, 2) starts at 21 and
    // is 28 wide.
    QRectF cell(double y, int from, int to) const // columns [from, to)
    {
        const auto& e = g_.columnEdges();
        return r(g_.left() + e[size_t(from)] + 1, y, e[size_t(to)] - e[size_t(from)] - 2, g_.line());
    }

    void columnHeads(double y)
    {
        const auto& e = g_.columnEdges();
        // The earlier run is closed before the fill, and the fill goes down before this row's
        // rules and text, which it would otherwise cover.
        endRun();
        p_.fillRect(r(g_.left(), y, e.back(), g_.line()), kHeadFill);
        rowRules(y, true);
        for (size_t i = 0; i < l_.columns.size(); ++i)
            text(cell(y, int(i), int(i) + 1), l_.columns[i].heading, Qt::AlignHCenter, *boldFace_);
    }

    void line(double y, const db::Row& row)
    {
        rowRules(y, false);
        for (size_t i = 0; i < l_.columns.size(); ++i) {
            const Column& c = l_.columns[i];
            const Qt::Alignment a = c.kind == db::Kind::Number ? Qt::AlignRight
                                    : c.kind == db::Kind::Date ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
            text(cell(y, int(i), int(i) + 1), printedValue(row, c.field), a, *baseFace_);
        }
    }

    // A total: its label over the columns before the first summed one, each sum in its column.
    void total(double y, const QString& label, const std::vector<db::Fixed2>& sums, bool standalone)
    {
        endRun();
        const auto& e = g_.columnEdges();
        const int n = int(l_.columns.size());
        // With the first summed column at index 3 of 6, the label spans columns 0 to 2 and rules
        // stand at edges 3, 4 and 5. The label gets at least column 0, and the whole width when
        // nothing is summed.
        const int span = firstTotal_ < 0 ? n : std::max(firstTotal_, 1);
        const double x = g_.left();
        p_.fillRect(r(x, y, e.back(), g_.line()), kTotalFill);
        const double h = g_.line();
        rule(x, y, x + e.back(), y, standalone ? 0.3 : 0.15);
        rule(x, y + h, x + e.back(), y + h, 0.3);
        rule(x, y, x, y + h, 0.3);
        rule(x + e.back(), y, x + e.back(), y + h, 0.3);
        for (int i = span; i < n; ++i)
            rule(x + e[size_t(i)], y, x + e[size_t(i)], y + h, 0.15);
        text(cell(y, 0, span), label, Qt::AlignHCenter, *boldFace_);
        // s counts the summed columns while i counts them all, since sums holds one entry per
        // summed column. It moves on even where the label has taken the place of a summed column
        // 0; otherwise the later sums would stand under the wrong headings.
        size_t s = 0;
        for (int i = 0; i < n; ++i) {
            if (!l_.columns[size_t(i)].total)
                continue;
            if (i >= span)
                text(cell(y, i, i + 1), sums[s].toDisplayString(), Qt::AlignRight, *boldFace_);
            ++s;
        }
    }

    void grandTotal(double y, const Band& b)
    {
        QString label = l_.grandTotalLabel;
        if (l_.voucher)
            label += QStringLiteral("（%1 张%2，%3 行）").arg(b.vouchers).arg(l_.voucher->title).arg(b.lines);
        else
            label += QStringLiteral("（%1 行）").arg(b.lines);
        total(y + 1, label, b.sums, true);
    }

    // ---- labels ----

    void labels(const Page& page)
    {
        const LabelSheet& sheet = *l_.labels;
        // One face per item, at the item's index, made in full before the first label is drawn:
        // font_ may point into this vector, and growing it later could leave that pointer
        // dangling.
        if (itemFaces_.empty())
            for (const LabelItem& item : sheet.items) {
                QFont f = base_;
                f.setPointSizeF(item.points);
                f.setBold(item.bold);
                itemFaces_.emplace_back(f, p_.device());
            }
        // The preview shows where each label's edge is; paper and PDF only where the layout asks.
        const bool guides = p_.device()->devType() == QInternal::Image;
        for (const Band& b : page.bands) {
            if (b.kind != Band::Kind::Label)
                continue;
            const QPointF at = sheet.at(b.cell, l_.margins);
            const QRectF edge = r(at.x(), at.y(), sheet.label.width(), sheet.label.height());
            if (sheet.outline) {
                p_.setPen(QPen(kRule, mm(0.15)));
                p_.setBrush(Qt::NoBrush);
                p_.drawRect(edge);
            } else if (guides) {
                p_.setPen(QPen(QColor(0xb8, 0xb8, 0xb8), 0, Qt::DashLine));
                p_.setBrush(Qt::NoBrush);
                p_.drawRoundedRect(edge, mm(1.5), mm(1.5));
            }
            font_ = nullptr;
            for (size_t i = 0; i < sheet.items.size(); ++i)
                labelItem(sheet.items[i], itemFaces_[i], at, b.row);
        }
    }

    void labelItem(const LabelItem& item, const Face& face, const QPointF& at, const db::Row& row)
    {
        const QRectF box = r(at.x() + item.box.x(), at.y() + item.box.y(), item.box.width(), item.box.height());
        if (item.kind == LabelItem::Kind::Text) {
            // A blank value prints nothing, its label neither ("货位：" over no location).
            const QString value = printedValue(row, item.field);
            if (!value.trimmed().isEmpty())
                text(box, item.prefix + value, item.align, face);
            return;
        }
        // The field of a barcode has to hold text; std::get throws for a number, a date or a bool.
        const QString code = std::get<QString>(row.at(item.field)).trimmed();
        if (code.isEmpty()) {
            const QString field = row.table().fields[size_t(item.field)].qname();
            text(box, QStringLiteral("（无%1）").arg(field), Qt::AlignHCenter, face, kSoftInk);
            return;
        }
        const Barcode::Symbology kind = Barcode::named(item.symbology);
        // Encoding is skipped when code and symbology are those of the last barcode, so 20 copies
        // of one label encode once. A failed result is kept in the same way, and its message is
        // printed on each copy.
        if (!barcode_ || barcodeText_ != code || barcodeKind_ != kind) {
            barcode_ = Barcode::encode(kind, code);
            barcodeText_ = code;
            barcodeKind_ = kind;
        }
        if (!barcode_->ok()) {
            // Both values go in through a single arg() call, so a code that itself holds %2 is
            // printed as it is.
            text(box, QStringLiteral("（%1：%2）").arg(code, barcode_->error()), Qt::AlignHCenter, face, kSoftInk);
            return;
        }
        // The code beneath a linear barcode, as every printed barcode has it.
        const bool beneath = item.humanText && !barcode_->twoDimensional();
        // The text gets 1.05 of its line height but no more than 40% of the box: in a box 100 dots
        // high, with a font 20 high, it takes 21 and leaves 79 for the bars.
        const double textHeight = beneath ? std::min(box.height() * 0.4, face.metrics.height() * 1.05) : 0;
        const QRectF bars(box.left(), box.top(), box.width(), box.height() - textHeight);
        // The returned rectangle places the text beside a two-dimensional code, from 1 mm right of
        // the symbol to the box's right edge. An invalid rectangle leaves that text out.
        const QRectF drawn = barcode_->paint(p_, bars, 1.0);
        if (beneath)
            text(QRectF(box.left(), bars.bottom(), box.width(), textHeight), code, Qt::AlignHCenter, face);
        else if (item.humanText && barcode_->twoDimensional() && drawn.isValid())
            text(QRectF(drawn.right() + mm(1), box.top(), box.right() - drawn.right() - mm(1), box.height()), code, Qt::AlignLeft, face);
    }

    std::vector<Face> itemFaces_;
    std::optional<Barcode> barcode_; // the last one drawn: the copies of a label draw the same
    QString barcodeText_;
    Barcode::Symbology barcodeKind_ = Barcode::Symbology::Code128;

    double runTop_ = -1, runBottom_ = 0; // the run of table rows being drawn
    const QFont* font_ = nullptr; // the font last set, when it was one of the faces
    std::optional<Face> baseFace_, boldFace_;
    QPainter& p_;
    const Document& doc_;
    const Layout& l_;
    const Geometry& g_;
    double k_ = 1; // device dots per millimetre
    QFont base_, bold_;
    int firstTotal_ = -1;
};

} // namespace

// A fresh PagePainter per page starts with no open run and no remembered font, so neither carries
// over from the page before.
void paintPage(QPainter& painter, const Document& doc, const Page& page)
{
    PagePainter(painter, doc).paint(page);
}

} // namespace report

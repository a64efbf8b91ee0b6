#include "report/geometry.h"

#include "report/layout.h"

namespace report {

Geometry::Geometry(const Layout& l)
{
    left_ = l.margins.left();
    top_ = l.margins.top();
    width_ = l.paper.width() - l.margins.left() - l.margins.right();
    // Heights grow with the type, so that a larger font still fits its lines.
    const double em = l.fontPoints * 25.4 / 72; // the font's size in millimetres
    companyName_ = l.companyName ? em * 1.9 + 3 : 0;
    companyDetails_ = l.companyDetails.empty() ? 0 : em * 0.9 + 2.5;
    title_ = em * 1.25 + 3;
    line_ = l.lineHeight;
    grouped_ = l.voucher.has_value();
    voucherTitle_ = grouped_ ? em * 1.5 + 3.5 : 0;
    const int fields = grouped_ ? int(l.voucher->fields.size()) : 0;
    voucherHead_ = grouped_ ? voucherTitle_ + kFieldRow * ((fields + kHeadFieldsPerRow - 1) / kHeadFieldsPerRow) + 1 : 0;
    grandTotal_ = l.grandTotalLabel.isEmpty() ? 0 : line_ + 2;
    pageTotal_ = l.pageTotalLabel.isEmpty() || !l.hasTotals() ? 0 : line_ + 1;
    bodyHeight_ = l.paper.height() - l.margins.top() - l.margins.bottom() - pageHeadHeight() - kFoot - pageTotal_;

    double share = 0;
    for (auto& c : l.columns)
        share += c.width;
    double x = 0;
    edges_.push_back(0);
    for (auto& c : l.columns) {
        x += width_ * c.width / share;
        edges_.push_back(x);
    }
    edges_.back() = width_;
}

double Geometry::smallestUnit() const
{
    // The column headings, a line, and (grouped) the voucher's head and total.
    double h = line_ * 2 + grandTotal_;
    if (grouped_)
        h += voucherHead_ + line_;
    return h;
}

} // namespace report

#pragma once
// Where everything of a layout stands on its page, in millimetres: the heights of the page head
// and foot, of a voucher's head, of a line, and the edges of the columns. Each height is fixed by
// the layout alone, never by what a row holds, so that the same rows always fall on the same
// pages and page N can be found again.

#include <vector>

namespace report {

struct Layout;

class Geometry {
public:
    explicit Geometry(const Layout& layout);

    static constexpr int kHeadFieldsPerRow = 3;

    double left() const { return left_; }
    double bodyWidth() const { return width_; }
    double pageHeadTop() const { return top_; }
    // The page head: the business's name, its details, the report's title and the print date.
    double companyNameHeight() const { return companyName_; }
    double companyDetailsHeight() const { return companyDetails_; }
    double titleHeight() const { return title_; }
    double pageHeadHeight() const { return companyName_ + companyDetails_ + title_ + kRuleGap; }
    // Where the lines begin and how much room they have; the page total is kept room for at the
    // end of every page.
    double bodyTop() const { return top_ + pageHeadHeight(); }
    double bodyHeight() const { return bodyHeight_; }
    double footTop() const { return bodyTop() + bodyHeight_ + pageTotal_; }
    double footHeight() const { return kFoot; }

    double line() const { return line_; }
    double voucherTitle() const { return voucherTitle_; }
    double voucherFieldRow() const { return kFieldRow; }
    double voucherHead() const { return voucherHead_; }
    double voucherGap() const { return kVoucherGap; }
    double grandTotal() const { return grandTotal_; }
    double pageTotal() const { return pageTotal_; }
    // The tallest thing that must stand on one page: a voucher's head, the column headings, one
    // line, its total, and the report's total.
    double smallestUnit() const;

    // The left edges of the columns, and the right edge of the last, from 0 to bodyWidth().
    const std::vector<double>& columnEdges() const { return edges_; }

    static constexpr double kRuleGap = 3;
    static constexpr double kFoot = 7;
    static constexpr double kFieldRow = 5.5;
    static constexpr double kVoucherGap = 4;

private:
    double left_, top_, width_;
    double companyName_, companyDetails_, title_;
    double bodyHeight_;
    double line_, voucherTitle_, voucherHead_, grandTotal_, pageTotal_;
    bool grouped_;
    std::vector<double> edges_;
};

} // namespace report

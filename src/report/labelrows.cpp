#include "report/labelrows.h"

#include "database/collation.h"

#include <limits>

namespace report {

LabelRows::LabelRows(std::shared_ptr<RowSource> rows, Copies copies, int distinctField)
    : rows_(std::move(rows)), copies_(std::move(copies)), distinct_(distinctField)
{
    marks_.push_back(here_);
    if (distinct_ >= 0)
        collator_ = std::make_unique<db::Collator>();
}

LabelRows::~LabelRows() = default;

bool LabelRows::sameValue(const QString& value, const QString& previous) const
{
    // The rows come in the stroke order, where texts that differ only in what it disregards
    // (a zero-width space, a soft hyphen, another Unicode form of a character) are one value and
    // stand among one another: they are one run.
    return value == previous || (!previous.isEmpty() && collator_->compare(value, previous) == 0);
}

int LabelRows::copiesAt(const Place& at, const db::Row** row)
{
    if (at.row < blockFirst_ || at.row >= blockFirst_ + qint64(block_.size())) {
        if (blockFirst_ >= 0 && at.row >= blockFirst_ + qint64(block_.size()) && int(block_.size()) < kBlockRows)
            return -1; // the last block ended before it
        block_ = rows_->read(at.row, kBlockRows);
        blockFirst_ = at.row;
        if (block_.empty())
            return -1;
    }
    const db::Row& r = block_[size_t(at.row - blockFirst_)];
    *row = &r;
    // A row's copies are decided once for the printout: the stock they may follow changes while a
    // preview stays open, and labels counted again differently would shift every page after them.
    int k;
    if (at.row < qint64(copiesOf_.size())) {
        k = copiesOf_[size_t(at.row)];
    } else {
        k = std::max(0, copies_(r));
        if (at.row == qint64(copiesOf_.size()))
            copiesOf_.push_back(k);
    }
    if (distinct_ >= 0) {
        const QString value = std::get<QString>(r.at(distinct_)).trimmed();
        if (value.isEmpty() || sameValue(value, at.previous))
            return 0;
    }
    return k;
}

void LabelRows::moveTo(qint64 label)
{
    const qint64 at = here_.label + copy_;
    if (label < at) {
        // Back to the last mark at or before it.
        size_t m = marks_.size();
        while (m > 1 && marks_[m - 1].label > label)
            --m;
        here_ = marks_[m - 1];
        copy_ = 0;
    }
    while (here_.label + copy_ < label) {
        const db::Row* row = nullptr;
        const int k = copiesAt(here_, &row);
        if (k < 0) {
            size_ = here_.label;
            return;
        }
        if (here_.label + k > label) {
            copy_ = label - here_.label;
            return;
        }
        // Past this row altogether.
        here_.label += k;
        if (distinct_ >= 0 && k > 0)
            here_.previous = std::get<QString>(row->at(distinct_)).trimmed();
        ++here_.row;
        copy_ = 0;
        if (here_.row % kMarkEvery == 0 && qint64(marks_.size()) == here_.row / kMarkEvery)
            marks_.push_back(here_);
    }
}

std::vector<db::Row> LabelRows::read(qint64 first, int n)
{
    std::vector<db::Row> out;
    if (size_ && first >= *size_)
        return out;
    moveTo(first);
    while (int(out.size()) < n) {
        const db::Row* row = nullptr;
        const int k = copiesAt(here_, &row);
        if (k < 0) {
            size_ = here_.label;
            break;
        }
        if (copy_ < k) {
            out.push_back(*row);
            ++copy_;
            continue;
        }
        here_.label += k;
        if (distinct_ >= 0 && k > 0)
            here_.previous = std::get<QString>(row->at(distinct_)).trimmed();
        ++here_.row;
        copy_ = 0;
        if (here_.row % kMarkEvery == 0 && qint64(marks_.size()) == here_.row / kMarkEvery)
            marks_.push_back(here_);
    }
    return out;
}

qint64 LabelRows::count()
{
    if (size_)
        return *size_;
    // Walks to the end without keeping anything.
    moveTo(std::numeric_limits<qint64>::max() / 2);
    return size_.value_or(0);
}

} // namespace report

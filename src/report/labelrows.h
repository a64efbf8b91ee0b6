#pragma once
// The labels of a selection, as a row source the pages read like any other: each row of the
// selection as many times as it has copies, in the selection's order, or, for labels of a field's
// values (storage locations), the first row of each run of rows with the same value. The labels
// are counted as they are read: a sparse index (a mark every 256 rows of the selection) finds any
// label again by reading from the mark before it, so that memory stays flat however many labels
// there are and however the reader pages (a row's number of copies, once known, is kept: four
// bytes a row of the selection).

#include "report/rowsource.h"

#include <functional>
#include <memory>

namespace db {
class Collator;
}

namespace report {

class LabelRows : public RowSource {
public:
    // How many labels a row gets (0: none). May throw db::Error.
    using Copies = std::function<int(const db::Row&)>;

    // `distinctField` (a field of the rows, or -1): one label per run of rows with the same value
    // of it, rows where it is blank left out.
    LabelRows(std::shared_ptr<RowSource> rows, Copies copies, int distinctField = -1);
    ~LabelRows() override;

    const db::TableDef& table() const override { return rows_->table(); }
    std::vector<db::Row> read(qint64 first, int n) override;
    // Known once the last label has been read.
    std::optional<qint64> size() override { return size_; }
    // Counts every label (reading the whole selection once).
    qint64 count();

    static constexpr int kMarkEvery = 256;
    static constexpr int kBlockRows = 512;

private:
    struct Place {
        qint64 row = 0;   // the row of the selection
        qint64 label = 0; // the labels before that row
        QString previous; // the distinct value of the rows before it
    };
    // The copies of the row at place `row`, reading the selection's blocks as needed; -1 past the end.
    int copiesAt(const Place& at, const db::Row** row);
    void moveTo(qint64 label); // walks on (or back to a mark) until the label is the next

    bool sameValue(const QString& value, const QString& previous) const;

    std::shared_ptr<RowSource> rows_;
    Copies copies_;
    int distinct_;
    std::vector<Place> marks_; // before the rows 0, 256, 512, ...
    Place here_;               // where the walk stands: before row here_.row
    qint64 copy_ = 0;          // labels of here_.row already passed
    std::vector<db::Row> block_;
    qint64 blockFirst_ = -1;
    std::optional<qint64> size_;
    std::unique_ptr<db::Collator> collator_; // for the runs of a field's values
    std::vector<int> copiesOf_; // the copies of the rows met so far, from the first
};

} // namespace report

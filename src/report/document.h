#pragma once
// One printout: a layout over a source of rows, with the business's letterhead and the day it is
// printed. Its pages are laid out as they are asked for (Paginator); the same pages go to the
// preview, the printer and a PDF file.

#include "report/geometry.h"
#include "report/layout.h"
#include "report/pages.h"
#include "report/rowsource.h"

#include <QDate>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace db {
class Store;
}

namespace report {

// The business's own details for the page head, from tabbdwdy.
struct Letterhead {
    QString companyName;
    std::vector<std::pair<QString, QString>> details; // label, value
    QDate printDate;

    // Reads the business's row; a data directory without one gives an empty head.
    static Letterhead read(db::Store& store, const Layout& layout, const QDate& printDate);
};

class Document {
public:
    Document(Layout layout, Letterhead letterhead, std::shared_ptr<RowSource> rows);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const Layout& layout() const { return layout_; }
    const Geometry& geometry() const { return geometry_; }
    const Letterhead& letterhead() const { return letterhead_; }
    RowSource& rows() const { return *rows_; }
    Paginator& pages() { return pages_; }

private:
    Layout layout_;
    Geometry geometry_;
    Letterhead letterhead_;
    std::shared_ptr<RowSource> rows_;
    Paginator pages_;
};

} // namespace report

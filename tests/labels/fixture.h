#pragma once
// Fixtures of the label tests: a fresh data directory with a few goods and their stock, every
// message box answered and recorded, the label screen driven through its real widgets, and the
// readers of a PDF of labels: its barcodes decoded from pictures of its pages (pdftoppm, then
// zbarimg), its text (pdftotext).

#include "database/store.h"
#include "form/labelprint.h"
#include "report/document.h"
#include "support/boxes.h"
#include "support/tempdir.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace labels_test {

db::Fixed2 num(const char* text);

struct Product {
    const char* code;
    const char* part;
    const char* name;
    const char* model;
    const char* location;
    const char* retail;
};

// Runs a program; its standard output.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr);

// The codes of the barcodes on the labels of a PDF of the named layout, page by page, each page's
// label by label in the order they fill it; labels without a barcode give nothing.
QStringList decodedCodes(const QString& pdf, const QString& layout, int dpi = 200);
// The text of the PDF (pdftotext), page by page as laid out.
QString pdfText(const QString& pdf);
int pdfPages(const QString& pdf);

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Store& store() { return data.store(); }
    void addProduct(const Product& p);
    // SP00001 .. SP00006 (see the file), with stock for some.
    void addGoods();
    void setStock(const char* code, const char* qty);

    // The label screen, shown.
    form::LabelPrint& screen();
    // Chooses the layout by its file name.
    void chooseLayout(const char* name);
    void selectCodes(const QString& from, const QString& to);
    void selectLocations(const QString& from, const QString& to);
    void selectBy(const QString& column, const QString& op, const QString& text);
    void click(const char* button);
    // The labels as the screen would print them, written to a PDF file; its path ("" when the
    // screen said there was nothing to print).
    QString pdf(const QString& name);
    QString out(const QString& name);

    testing_support::TempData data;
    testing_support::Boxes boxes;
    QTemporaryDir tmp;

private:
    std::unique_ptr<form::LabelPrint> screen_;
};

} // namespace labels_test

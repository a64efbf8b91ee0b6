#pragma once
// The print preview: a document's pages one at a time, laid out and painted only as they come
// into view, so that a preview of a million lines shows its first page at once and memory stays
// flat however far the user pages. It pages forward and back, jumps to a page, zooms, prints on
// the default printer, and exports the pages to PDF and the rows to an Excel workbook or a CSV
// file. It knows nothing of the screen that opened it.
//
// Controls (object names): firstPage 首页, previousPage 上一页, nextPage 下一页, lastPage 末页,
// pageBox (the page number), pageCount, zoomBox, printButton 打印, pdfButton 导出PDF, xlsxButton
// 导出Excel, csvButton 导出CSV, closeButton 关闭; pageView shows the page.

#include "report/document.h"
#include "report/export.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace report {

class PageView;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // A window of its own over `parent`, closed with it.
    PreviewWindow(QWidget* parent, std::shared_ptr<Document> doc, ExportTable rows);
    // One made, shown and brought to the front, as 打印预览 opens it.
    static PreviewWindow* open(QWidget* parent, std::shared_ptr<Document> doc, ExportTable rows);

    Document& document() const { return *doc_; }
    // The page on show (from 1).
    int currentPage() const { return page_; }
    // The number of pages, once known.
    std::optional<int> pageCount() const { return doc_->pages().pageCount(); }
    // The page on show as painted, at the zoom on show.
    const QImage& pageImage() const { return image_; }
    double zoom() const { return zoom_; }

    // What the buttons do.
    void showPage(int n);
    void print();
    void exportPdf();
    void exportXlsx();
    void exportCsv();
    // "适合页宽", "整页" or a percentage such as "100%".
    void setZoom(const QString& choice);

    // How long the preview goes on laying out pages after the first, to learn how many there are.
    static constexpr int kCountingMs = 30;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    void render();
    void refreshControls();
    void exportRows(ExportFormat format);
    // The name the save dialog suggests, without its ending: the report's title and the print date.
    QString suggestedName() const;
    // Runs a long piece of work with a progress display the user can cancel.
    bool withProgress(const QString& label, const std::function<bool(const Progress&)>& work);

    std::shared_ptr<Document> doc_;
    ExportTable rows_;
    int page_ = 1;
    double zoom_ = 1;
    QString zoomChoice_;
    QImage image_;

    QPushButton* first_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* last_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCount_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
};

} // namespace report

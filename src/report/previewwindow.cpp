/*
 * Shows a report on screen a page at a time and offers it for printing and export. Page changes go
 * through showPage(), which settles the page number, laying out a long stretch behind a progress
 * display, then calls render() to paint the page into image_ and refreshControls() to bring the
 * buttons, page box and page count into line. A change of zoom, or of the room a fitted page has,
 * leads to render() as well. PageView holds no picture of its own but points at image_, so it is
 * told again after each rendering.
 */
#include "report/previewwindow.h"

#include "database/error.h"
#include "report/exportfile.h"
#include "report/output.h"
#include "report/paint.h"
#include "report/progressdialog.h"
#include "widgets/msgbox.h"
#include "widgets/savepath.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace report {

namespace {

const QString kFailed = QStringLiteral("操作失败！");
const QString kDone = QStringLiteral("操作成功！");
constexpr int kMargin = 24; // grey around the page, in screen pixels

// The page number's box would take Ctrl+Home and Ctrl+End for its caret (a number of a few digits
// has no use for them), and the preview's first and last page would be out of reach whenever the
// focus stands in it, as it does once 末页 is pressed: the keys are left to the window.
class WindowPageKeys : public QObject {
public:
    using QObject::QObject;

protected:
    // Qt asks the focused widget through ShortcutOverride whether it wants a key for itself.
    // Returning true keeps the question from the box, and ignoring the event leaves the key to the
    // window's shortcuts. The modifiers must be exactly Ctrl, so Ctrl+Shift+Home still reaches the
    // box.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->modifiers() == Qt::ControlModifier && (k->key() == Qt::Key_Home || k->key() == Qt::Key_End)) {
                e->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }
};

// Calls back when the watched widget has been resized.
class OnResize : public QObject {
public:
    OnResize(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            f_();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> f_;
};

} // namespace

// The page on show, on a grey desk with a shadow beneath it.
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("pageView"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0x80, 0x86, 0x8e));
        setPalette(pal);
    }
    // Keeps the pointer, not a copy, so the image must stay alive while the view may paint. Call
    // it again after the image is replaced in place: the minimum size, which brings the scroll
    // bars, is worked out here.
    void setImage(const QImage* image)
    {
        image_ = image;
        const QSizeF s = image->deviceIndependentSize();
        setMinimumSize(int(s.width()) + 2 * kMargin, int(s.height()) + 2 * kMargin);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!image_ || image_->isNull())
            return;
        QPainter p(this);
        const QSizeF s = image_->deviceIndependentSize();
        // Centred across but never closer to the edge than the margin: an image 600 wide starts at
        // 200 in a view of 1000, and at 24, not 20, in a view of 640.
        const QPointF at(std::max<double>(kMargin, (width() - s.width()) / 2), kMargin);
        p.fillRect(QRectF(at + QPointF(4, 4), s), QColor(0, 0, 0, 70));
        p.drawImage(at, *image_);
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawRect(QRectF(at, s).adjusted(-0.5, -0.5, 0.5, 0.5));
    }

private:
    const QImage* image_ = nullptr;
};

PreviewWindow::PreviewWindow(QWidget* parent, std::shared_ptr<Document> doc, ExportTable rows)
    : QWidget(parent, Qt::Window), doc_(std::move(doc)), rows_(std::move(rows))
{
    // Closing the window deletes it, so the pointer that open() returns is good only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(doc_->layout().title));
    build();
    resize(1120, 820);
    layout()->activate();
    // Must be set before showPage(), since render() reads it to work out the zoom.
    zoomChoice_ = QStringLiteral("适合页宽");
    // The first page at once; then, once it is on show, further pages for a moment to learn how
    // many there are.
    showPage(1);
    // Passing this as the context cancels the call if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        try {
            doc_->pages().layOutFor(kCountingMs);
        } catch (const db::Error&) {
            // The rows are read again, and the fault told, when those pages are shown.
        }
        refreshControls();
    });
}

void PreviewWindow::build()
{
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    first_ = button("firstPage", QStringLiteral("首页"));
    previous_ = button("previousPage", QStringLiteral("上一页"));
    next_ = button("nextPage", QStringLiteral("下一页"));
    last_ = button("lastPage", QStringLiteral("末页"));
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName(QStringLiteral("pageBox"));
    pageBox_->setRange(1, INT_MAX);
    // With tracking on, typing 120 would ask for pages 1, 12 and 120 in turn; without it the value
    // is reported once the entry is finished.
    pageBox_->setKeyboardTracking(false);
    pageBox_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    pageBox_->setAlignment(Qt::AlignCenter);
    pageBox_->setMinimumWidth(70);
    pageBox_->installEventFilter(new WindowPageKeys(pageBox_));
    pageCount_ = new QLabel(this);
    pageCount_->setObjectName(QStringLiteral("pageCount"));
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("zoomBox"));
    // The first two texts are compared word for word in render() and in the resize callback; the
    // others are read as percentages. Filling the box before its signal is connected keeps
    // setZoom() from running during the build.
    zoomBox_->addItems({QStringLiteral("适合页宽"), QStringLiteral("整页"), QStringLiteral("50%"), QStringLiteral("75%"),
                        QStringLiteral("100%"), QStringLiteral("125%"), QStringLiteral("150%"), QStringLiteral("200%")});
    auto* print = button("printButton", QStringLiteral("打印"));
    auto* pdf = button("pdfButton", QStringLiteral("导出PDF"));
    auto* xlsx = button("xlsxButton", QStringLiteral("导出Excel"));
    auto* csv = button("csvButton", QStringLiteral("导出CSV"));
    auto* close = button("closeButton", QStringLiteral("关闭"));
    // Labels are pages, not a list: there are no rows to export.
    if (doc_->layout().labels) {
        xlsx->hide();
        csv->hide();
    }

    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    for (QWidget* w : {static_cast<QWidget*>(first_), static_cast<QWidget*>(previous_), static_cast<QWidget*>(next_),
                       static_cast<QWidget*>(last_)})
        bar->addWidget(w);
    bar->addSpacing(10);
    auto* on = new QLabel(QStringLiteral("第"), this);
    on->setBuddy(pageBox_);
    bar->addWidget(on);
    bar->addWidget(pageBox_);
    bar->addWidget(pageCount_);
    bar->addSpacing(16);
    auto* zoomLabel = new QLabel(QStringLiteral("显示比例："), this);
    zoomLabel->setBuddy(zoomBox_);
    bar->addWidget(zoomLabel);
    bar->addWidget(zoomBox_);
    bar->addStretch(1);
    for (QPushButton* b : {print, pdf, xlsx, csv, close})
        bar->addWidget(b);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pageScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    // A page fitted to the window is fitted to the room the page has, which is known only once the
    // scroll area has laid itself out: when the window opens that is after the window's own resize.
    scroll_->viewport()->installEventFilter(new OnResize(this, [this] {
        // A null image means that no page has been rendered yet, so resizes while the window is
        // being set up do nothing. Fixed percentages do not depend on the room.
        if (!image_.isNull() && (zoomChoice_ == QStringLiteral("适合页宽") || zoomChoice_ == QStringLiteral("整页")))
            render();
    }));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(6);
    page->addLayout(bar);
    page->addWidget(scroll_, 1);

    connect(first_, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(previous_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(last_, &QPushButton::clicked, this, [this] { showPage(INT_MAX); });
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int n) {
        if (n != page_)
            showPage(n);
    });
    connect(zoomBox_, &QComboBox::currentTextChanged, this, &PreviewWindow::setZoom);
    connect(print, &QPushButton::clicked, this, &PreviewWindow::print);
    connect(pdf, &QPushButton::clicked, this, &PreviewWindow::exportPdf);
    connect(xlsx, &QPushButton::clicked, this, &PreviewWindow::exportXlsx);
    connect(csv, &QPushButton::clicked, this, &PreviewWindow::exportCsv);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // The keys of any page viewer.
    auto key = [this](QKeySequence k, auto f) {
        auto* s = new QShortcut(k, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, f);
    };
    key(QKeySequence(Qt::Key_PageDown), [this] { showPage(page_ + 1); });
    key(QKeySequence(Qt::Key_PageUp), [this] { showPage(page_ - 1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage(1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { showPage(INT_MAX); });
    key(QKeySequence(Qt::Key_Escape), [this] { this->close(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { this->print(); });
}

// INT_MAX stands for the last page while the count is unknown: the paginator lays out pages up to
// the end and gives back the last one.
void PreviewWindow::showPage(int n)
{
    n = std::max(1, n);
    Paginator& pages = doc_->pages();
    if (pages.pageCount())
        n = std::min(n, *pages.pageCount());
    // Pages not laid out yet are laid out on the way; a long way shows its progress.
    if (n > pages.pagesLaidOut() + 1 && !pages.pageCount()) {
        std::optional<Page> found;
        const bool reached = withProgress(QStringLiteral("正在排版……"), [&](const Progress& progress) {
            found = pages.page(n, progress);
            return found.has_value();
        });
        // When the work does not get there, page_ still names the page on show, and
        // refreshControls() puts that number back into the box.
        if (!reached) {
            refreshControls();
            return;
        }
        // Past the end the paginator returns the last page: asking for 500 in a report of 42 pages
        // gives 42.
        n = found->number;
    }
    page_ = n;
    render();
    refreshControls();
}

void PreviewWindow::render()
{
    std::optional<Page> page;
    try {
        // No progress is passed, so nothing asks the layout to stop and the page has a value
        // afterwards. A read error leaves the former image in place.
        page = doc_->pages().page(page_);
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
        return;
    }
    page_ = page->number;
    const Layout& l = doc_->layout();
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    if (zoomChoice_ == QStringLiteral("适合页宽") || zoomChoice_ == QStringLiteral("整页")) {
        // Room beside the vertical scroll bar, which a page taller than the window brings.
        const int bar = scroll_->verticalScrollBar()->isVisible() ? 0 : scroll_->verticalScrollBar()->sizeHint().width();
        // The room comes out the same with the bar hidden or shown, so its appearing does not
        // change the zoom and start the fitting over. With a bar of 16, a viewport of 1000 without
        // it gives 1000 - 54 - 16 = 930, and one of 984 beside it gives 984 - 54 = 930.
        const QSize room = scroll_->viewport()->size() - QSize(2 * kMargin + 6 + bar, 2 * kMargin + 6);
        const double wide = room.width() / (l.paper.width() / 25.4 * screenDpi);
        const double high = room.height() / (l.paper.height() / 25.4 * screenDpi);
        // A paper 210 mm wide is about 794 pixels at 96 dots per inch, so a room of 930 gives a
        // zoom of about 1.17. The whole page takes the smaller of the two ratios, so that neither
        // side overflows.
        zoom_ = std::clamp(zoomChoice_ == QStringLiteral("整页") ? std::min(wide, high) : wide, 0.2, 4.0);
    } else {
        QString pct = zoomChoice_;
        pct.remove(u'%');
        zoom_ = std::clamp(pct.toDouble() / 100.0, 0.2, 4.0);
    }
    const double ratio = devicePixelRatioF();
    // Whole dots per inch, so that the page's geometry and its type are measured alike.
    const int dpi = std::max(10, int(std::lround(screenDpi * zoom_ * ratio)));
    const QSize px(int(std::lround(l.paper.width() / 25.4 * dpi)), int(std::lround(l.paper.height() / 25.4 * dpi)));
    image_ = QImage(px, QImage::Format_RGB32);
    // PagePainter takes its scale from the image's logical resolution, which Qt derives from these
    // values; at the default the drawing would not match the size of the image.
    image_.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image_.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image_.setDevicePixelRatio(ratio);
    image_.fill(Qt::white);
    {
        QPainter p(&image_);
        paintPage(p, *doc_, *page);
    }
    view_->setImage(&image_);
}

void PreviewWindow::refreshControls()
{
    const Paginator& pages = doc_->pages();
    const std::optional<int> count = pages.pageCount();
    first_->setEnabled(page_ > 1);
    previous_->setEnabled(page_ > 1);
    // While the count is unknown there may be a further page, so both buttons stay enabled.
    next_->setEnabled(!count || page_ < *count);
    last_->setEnabled(!count || page_ < *count);
    {
        // Setting the maximum or the value could otherwise emit valueChanged and lead back into
        // showPage().
        const QSignalBlocker quiet(pageBox_);
        pageBox_->setMaximum(count ? *count : INT_MAX);
        pageBox_->setValue(page_);
    }
    pageCount_->setText(count ? QStringLiteral("页，共 %1 页").arg(*count) : QStringLiteral("页，共 ? 页"));
    const QSignalBlocker quiet(zoomBox_);
    zoomBox_->setCurrentText(zoomChoice_);
}

void PreviewWindow::setZoom(const QString& choice)
{
    zoomChoice_ = choice;
    render();
    refreshControls();
}

void PreviewWindow::resizeEvent(QResizeEvent* e)
{
    // The page follows the room it has (the scroll area's resize), not the window's.
    QWidget::resizeEvent(e);
}

bool PreviewWindow::withProgress(const QString& label, const std::function<bool(const Progress&)>& work)
{
    return runWithProgress(this, windowTitle(), label, doc_->rows(), work);
}

PreviewWindow* PreviewWindow::open(QWidget* parent, std::shared_ptr<Document> doc, ExportTable rows)
{
    auto* w = new PreviewWindow(parent, std::move(doc), std::move(rows));
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void PreviewWindow::print()
{
    printWithProgress(this, windowTitle(), [this] { return doc_; });
}

QString PreviewWindow::suggestedName() const
{
    // Takes the report's print date, not the current day. Both parts go into one arg() call, so a
    // %2 in the title is left as it is.
    return QStringLiteral("%1-%2").arg(doc_->layout().title, doc_->letterhead().printDate.toString(QStringLiteral("yyyyMMdd")));
}

void PreviewWindow::exportPdf()
{
    // An empty path is taken as no file chosen and ends the export without a message.
    const QString path = savepath::ask(this, QStringLiteral("导出PDF"), report::suggestedPath(suggestedName() + QStringLiteral(".pdf")), QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    if (withProgress(QStringLiteral("正在导出PDF……"), [&](const Progress& p) { return writePdf(*doc_, path, p); }))
        msgbox::warning(this, kDone, QStringLiteral("报表已导出到 %1。").arg(QDir::toNativeSeparators(path)));
    // Writing the file may have laid out further pages, so the page count may be known by now.
    refreshControls();
}

void PreviewWindow::exportRows(ExportFormat format)
{
    exportAsked(this, windowTitle(), rows_, doc_->rows(), suggestedName(), format);
}

void PreviewWindow::exportXlsx() { exportRows(ExportFormat::Xlsx); }
void PreviewWindow::exportCsv() { exportRows(ExportFormat::Csv); }

} // namespace report

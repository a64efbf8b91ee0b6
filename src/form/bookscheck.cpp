/*
 * Runs a check of the stored data in the background and shows its outcome as a tree that can be
 * exported. start() creates the job and a timer; tick() polls the job and, once it has finished,
 * takes its results, destroys it and passes the report to showReport(). A job_ that is set means a
 * check is running, and start(), cancel() and tick() all test it first. report_ holds the last
 * completed report for the export, and is empty from the start of a check until it succeeds.
 */
#include "form/bookscheck.h"

#include "database/bookscheck.h"
#include "database/store.h"
#include "widgets/msgbox.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace form {

namespace {
const QString kTitle = QStringLiteral("账目核对");
}

BooksCheck::BooksCheck(db::Store& store, QWidget* mainWindow) : Screen(store, mainWindow, kTitle)
{
    auto* intro = new QLabel(QStringLiteral("核对数据文件是否完好，库存是否与出入库记录相符，登记表中的产品和票据是否前后一致。"
                                            "核对只读取数据，不作任何改动。"),
                             this);
    intro->setWordWrap(true);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    QFont bold = summary_->font();
    bold.setBold(true);
    summary_->setFont(bold);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    QSizePolicy keep = bar_->sizePolicy();
    // The hidden bar keeps its place in the layout, so the tree does not jump when a check starts
    // or ends.
    keep.setRetainSizeWhenHidden(true);
    bar_->setSizePolicy(keep);
    bar_->hide();

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("report"));
    tree_->setColumnCount(3);
    tree_->setHeaderLabels({QStringLiteral("检查项目"), QStringLiteral("结果"), QStringLiteral("说明")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(true);
    tree_->setWordWrap(false);
    tree_->setUniformRowHeights(true);

    start_ = new QPushButton(QStringLiteral("开始核对"), this);
    start_->setObjectName(QStringLiteral("start"));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setEnabled(false);
    export_ = new QPushButton(QStringLiteral("导出..."), this);
    export_->setObjectName(QStringLiteral("export"));
    export_->setEnabled(false);
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("close"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    for (QPushButton* b : {start_, cancel_, export_, close_}) {
        b->setMinimumSize(96, 30);
        buttons->addWidget(b);
        buttons->addSpacing(8);
    }

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, 16, 16, 12);
    page->addWidget(intro);
    page->addSpacing(6);
    page->addWidget(summary_);
    page->addWidget(bar_);
    page->addWidget(tree_, 1);
    page->addLayout(buttons);

    // The job is polled ten times a second from the window's own thread, so tick() may touch the
    // widgets directly.
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &BooksCheck::tick);
    connect(start_, &QPushButton::clicked, this, &BooksCheck::start);
    connect(cancel_, &QPushButton::clicked, this, &BooksCheck::cancel);
    connect(export_, &QPushButton::clicked, this, &BooksCheck::chooseExport);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    resize(sizeHint());
    centre();
    start_->setFocus(Qt::OtherFocusReason);
}

// Defined here because the header only declares Job and Report, and the unique_ptr members need
// the complete types to destroy them.
BooksCheck::~BooksCheck() = default;

QSize BooksCheck::sizeHint() const
{
    return {860, 560};
}

void BooksCheck::closeEvent(QCloseEvent* e)
{
    // The timer and the job go before the base class handles the close, so no check is still using
    // the store by then.
    timer_.stop();
    job_.reset(); // stops the check and waits for its thread
    Screen::closeEvent(e);
}

void BooksCheck::start()
{
    if (job_)
        return;
    tree_->clear();
    // The old report goes together with the tree, so after a cancelled or failed check there is
    // nothing stale to export.
    report_.reset();
    export_->setEnabled(false);
    summary_->setText(QStringLiteral("正在核对……"));
    bar_->setValue(0);
    bar_->show();
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    job_ = std::make_unique<db::books::Job>(store());
    timer_.start();
}

void BooksCheck::cancel()
{
    if (!job_)
        return;
    // The tree needs no clearing here: start() emptied it, and it is filled only from a finished
    // report.
    timer_.stop();
    job_.reset();
    bar_->hide();
    summary_->setText(QStringLiteral("核对已取消。"));
    start_->setEnabled(true);
    cancel_->setEnabled(false);
}

void BooksCheck::tick()
{
    if (!job_)
        return;
    // The fraction is scaled to the bar's range of 0 to 1000, so 0.25 shows as 250.
    bar_->setValue(int(job_->progress() * 1000));
    if (!job_->finished())
        return;
    timer_.stop();
    // Both results are copied out before job_.reset() destroys the object they come from.
    const auto report = job_->report();
    const auto failure = job_->failure();
    job_.reset();
    bar_->hide();
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    // A failure takes precedence over any report; the tree stays empty and the export disabled.
    if (failure) {
        summary_->setText(QStringLiteral("核对未能完成。"));
        msgbox::warning(this, kTitle, failure->message());
        return;
    }
    if (report)
        showReport(*report);
}

void BooksCheck::showReport(const db::books::Report& r)
{
    // A copy is kept because the argument is a local of tick(), while the export may be asked for
    // much later.
    report_ = std::make_unique<db::books::Report>(r);
    int faults = 0;
    for (const db::books::CheckResult& c : r.checks) {
        // The total adds up the checks' own counts, which include faults that have no finding in
        // the list.
        faults += c.faults;
        auto* item = new QTreeWidgetItem(tree_, {c.title, c.faults ? QStringLiteral("发现%1处问题").arg(c.faults) : QStringLiteral("无误"),
                                                 QStringLiteral("检查了") + c.examined});
        if (c.faults)
            item->setForeground(1, QColor(0xb0, 0x1c, 0x1c));
        int listed = 0;
        // Findings of all checks share one list, so each check picks out its own, in the order
        // they were found.
        for (const db::books::Finding& f : r.findings)
            if (f.check == c.check) {
                // Constructing the item with a parent appends it there and gives the parent
                // ownership.
                new QTreeWidgetItem(item, {f.where, QString(), f.text});
                ++listed;
            }
        // The count may exceed the findings supplied: with 12 faults and 10 listed, a closing line
        // says that 2 more are not shown.
        if (listed < c.faults)
            new QTreeWidgetItem(item, {QStringLiteral("……"), QString(), QStringLiteral("另有%1处同类问题未列出").arg(c.faults - listed)});
        item->setExpanded(c.faults > 0);
    }
    // Dividing as double keeps the fraction: 2345 ms is shown as 2.3.
    const QString seconds = QString::number(double(r.elapsedMs) / 1000.0, 'f', 1);
    summary_->setText(faults ? QStringLiteral("发现%1处问题（用时%2秒）。").arg(faults).arg(seconds)
                             : QStringLiteral("账目无误（用时%1秒）。").arg(seconds));
    export_->setEnabled(true);
}

void BooksCheck::chooseExport()
{
    if (!report_)
        return;
    // open() returns at once and blocks this window while the dialog is up, so the file is written
    // later, from fileSelected. The dialog deletes itself on closing.
    auto* d = new QFileDialog(this, QStringLiteral("导出核对结果"),
                              QDir::current().absoluteFilePath(QStringLiteral("账目核对-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate))),
                              QStringLiteral("CSV文件 (*.csv)"));
    d->setObjectName(QStringLiteral("exportFile"));
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "books" becomes "books.csv".
    d->setDefaultSuffix(QStringLiteral("csv"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &QFileDialog::fileSelected, this, [this](const QString& f) { exportTo(f); });
    d->open();
}

void BooksCheck::exportTo(const QString& path)
{
    // Needs report_ to be set, which chooseExport() checks before it offers the dialog.
    QSaveFile f(path);
    // The steps run in order and stop at the first that fails. QSaveFile replaces the target only
    // in commit(), so a failed export leaves an existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(db::books::toCsv(*report_)) < 0 || !f.commit()) {
        msgbox::warning(this, kTitle, QStringLiteral("文件 %1 无法写入（%2）。").arg(QDir::toNativeSeparators(path), f.errorString()));
        return;
    }
    msgbox::warning(this, QStringLiteral("操作成功！"), QStringLiteral("核对结果已导出到 %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace form

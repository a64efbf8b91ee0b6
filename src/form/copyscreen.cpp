/*
 * Runs one folder copy at a time behind a path box and a progress bar. startCopy gets a job from
 * the derived screen's begin, and the timer's tick then watches it: an unfinished job moves the
 * bar, a failed one goes to fail, and a finished one passes through afterCopy and ended before the
 * bar runs up to the success message. job_ tells that a copy is running, copied_ that a success is
 * still to be told; the two do not hold together.
 */
#include "form/copyscreen.h"

#include "database/backup.h"
#include "widgets/msgbox.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace form {

// The base class is built first, so the caption is read before profile is moved from; below, the
// texts must come from profile_.
CopyScreen::CopyScreen(db::Store& store, QWidget* mainWindow, CopyProfile profile)
    : Screen(store, mainWindow, profile.caption), profile_(std::move(profile))
{
    path_ = new QLineEdit(defaultPath(), this);
    path_->setObjectName(QStringLiteral("pathBox"));
    path_->setMinimumWidth(300);
    path_->setMinimumHeight(26);
    auto* before = new QLabel(profile_.before, this);
    before->setBuddy(path_);
    auto* row = new QHBoxLayout();
    row->addWidget(before);
    row->addWidget(path_, 1);
    if (!profile_.after.isEmpty())
        row->addWidget(new QLabel(profile_.after, this));

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    // The bar keeps its room while hidden, so that the window does not jump.
    QSizePolicy keep = bar_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    bar_->setSizePolicy(keep);
    bar_->hide();

    start_ = new QPushButton(profile_.start, this);
    start_->setObjectName(QStringLiteral("startButton"));
    cancel_ = new QPushButton(QStringLiteral("取消退出"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    for (QPushButton* b : {start_, cancel_}) {
        b->setAutoDefault(true);
        b->setMinimumSize(96, 30);
        buttons->addWidget(b);
        buttons->addSpacing(12);
    }
    buttons->addStretch(1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(22, 22, 22, 16);
    page->addLayout(row);
    page->addSpacing(14);
    page->addWidget(bar_);
    page->addSpacing(14);
    page->addLayout(buttons);

    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &CopyScreen::tick);
    connect(start_, &QPushButton::clicked, this, &CopyScreen::startCopy);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);

    centre();
    path_->setFocus(Qt::OtherFocusReason);
}

CopyScreen::~CopyScreen()
{
    // The thread goes before the window (a derived screen has told its own end already).
    if (job_)
        job_->cancel();
}

QString CopyScreen::defaultPath()
{
    // Builds the text only: the folder is neither created nor looked for here.
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(QStringLiteral("bak"))) + QDir::separator();
}

void CopyScreen::startCopy()
{
    if (job_)
        return; // one copy at a time; the button is disabled meanwhile
    // The button is open again while the bar runs up after a copy, so a new start first drops that
    // run-up and its pending message.
    timer_.stop();
    bar_->setValue(bar_->minimum());
    bar_->hide();
    copied_ = false;
    // Kept for the success message, which then names the folder used even if the box is edited
    // meanwhile.
    pathText_ = path_->text().trimmed();
    try {
        job_ = begin(pathText_);
    } catch (const db::Error& e) {
        // job_ is still null here, so fail does not call ended: a begin that throws has to undo
        // its own preparations.
        fail(e);
        return;
    }
    if (!job_)
        return;
    start_->setEnabled(false);
    bar_->show();
    timer_.start();
}

void CopyScreen::tick()
{
    if (job_) {
        if (!job_->finished()) {
            // The bar never runs ahead of the copy.
            const int reached = int(job_->progress() * 99);
            // At a progress of 0.5, reached is int(49.5) = 49: the bar climbs one a tick and waits
            // at 49.
            if (bar_->value() + 1 <= reached)
                bar_->setValue(bar_->value() + 1);
            return;
        }
        // The error is held by value, so it outlives the job that fail destroys.
        if (std::optional<db::Error> f = job_->failure()) {
            fail(*f);
            return;
        }
        try {
            afterCopy(*job_);
        } catch (const db::Error& e) {
            // job_ is still set, so fail calls ended for this copy.
            fail(e);
            return;
        }
        job_.reset();
        copied_ = true;
        start_->setEnabled(true);
        ended();
    }
    if (!copied_)
        return;
    // The bar stops at 99. A copy already finished at the first tick still takes 100 ticks, about
    // ten seconds, to reach its message.
    if (bar_->value() + 1 < 100) {
        bar_->setValue(bar_->value() + 1);
        return;
    }
    // Stopped before the box, whose own event loop would go on ticking.
    timer_.stop();
    bar_->hide();
    copied_ = false;
    msgbox::warning(this, QStringLiteral("操作成功"), successText(pathText_));
}

void CopyScreen::stopJob()
{
    if (!job_)
        return;
    job_->cancel();
    job_.reset();
    ended();
}

void CopyScreen::fail(const db::Error& e)
{
    timer_.stop();
    const bool wasRunning = job_ != nullptr;
    job_.reset();
    if (wasRunning)
        ended();
    bar_->hide();
    copied_ = false;
    start_->setEnabled(true);
    showFailure(e);
}

void CopyScreen::showFailure(const db::Error& e)
{
    msgbox::warning(this, profile_.failureTitle, e.message());
}

void CopyScreen::closeEvent(QCloseEvent* e)
{
    // Closing while the copy runs stops it: nothing of it is left.
    timer_.stop();
    // During the run-up the job is already gone, so closing then drops just the message.
    stopJob();
    Screen::closeEvent(e);
}

} // namespace form

/*
 * Shows a small fixed-size box over a picture, with a spaced-out title, the version and one
 * button. The constructor does all the work: it loads the picture, builds the widgets and sizes
 * the window to the picture. After that only paintEvent runs, drawing the background beneath the
 * child widgets. The button is connected straight to close(), so the class keeps no state that
 * changes.
 */
#include "form/about.h"

#include "widgets/picture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace form {

namespace {
// The size of the box when its picture is missing: that of the picture the program ships.
const QSize kPlainSize(460, 260);
const QColor kPlain(0x1f, 0x4e, 0x85);
} // namespace

QString About::spacedTitle(const QString& title)
{
    QStringList letters;
    for (QChar c : title)
        letters << QString(c);
    // join() puts the blanks only between letters, so "Ab" becomes "A  b", while an empty or
    // one-letter title comes back unchanged.
    return letters.join(QStringLiteral("  "));
}

About::About(db::Store& store, QWidget* mainWindow)
    : Screen(store, mainWindow, QStringLiteral("关于") + kProductTitle),
      background_(widgets::picture(widgets::pictures::about))
{
    setObjectName(kFormName);

    // White words over the picture's dark blues; the picture keeps its left part for its gears.
    QPalette words = palette();
    words.setColor(QPalette::WindowText, Qt::white);

    title_ = new QLabel(spacedTitle(kProductTitle), this);
    title_->setObjectName(QStringLiteral("productTitle"));
    title_->setPalette(words);
    QFont big = title_->font();
    // big.family() is read before setFamilies() replaces the list, so the label's earlier font
    // stays as the fallback for characters the first family lacks.
    big.setFamilies({QStringLiteral("DejaVu Sans"), big.family()});
    big.setPixelSize(28);
    big.setBold(true);
    title_->setFont(big);

    version_ = new QLabel(kVersionLabel, this);
    version_->setObjectName(QStringLiteral("version"));
    version_->setPalette(words);
    QFont small = version_->font();
    small.setPixelSize(15);
    version_->setFont(small);

    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("cok"));
    ok_->setAutoDefault(true);
    ok_->setDefault(true);
    ok_->setMinimumSize(88, 30);
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(10);
    lines->addWidget(title_);
    lines->addWidget(version_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    auto* outer = new QVBoxLayout(this);
    // The left margin of 168 keeps the words and the button clear of the gears.
    outer->setContentsMargins(168, 62, 18, 16);
    outer->addLayout(lines);
    outer->addStretch(1);
    outer->addLayout(buttons);

    // The size must be settled before centre() can place the window by it.
    setFixedSize(background_.isNull() ? kPlainSize : background_.size());
    centre();
    ok_->setFocus(Qt::OtherFocusReason);
}

void About::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    widgets::paintCovering(p, rect(), background_, kPlain);
}

} // namespace form

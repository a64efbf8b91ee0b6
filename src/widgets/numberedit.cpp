#include "widgets/numberedit.h"

#include "session/setting.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace widgets {

namespace {
const QRegularExpression& pattern()
{
    static const QRegularExpression re(
        QStringLiteral("^\\d{0,%1}(\\.\\d{0,2})?$").arg(db::Fixed2::kMaskDigits));
    return re;
}
} // namespace

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(pattern(), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(db::Fixed2());
    // Whatever the user types replaces a value the box could not show.
    connect(this, &QLineEdit::textEdited, this, [this] {
        unshown_.reset();
        setPlaceholderText(QString());
    });
}

bool NumberEdit::acceptable(const QString& text)
{
    return pattern().match(text).hasMatch();
}

db::Fixed2 NumberEdit::value() const
{
    if (unshown_)
        return *unshown_;
    return db::Fixed2::parse(text()).value_or(db::Fixed2());
}

bool NumberEdit::setValue(db::Fixed2 v)
{
    if (!fits(v)) {
        clear();
        setPlaceholderText(QStringLiteral("超出范围"));
        unshown_ = v;
        return false;
    }
    unshown_.reset();
    setPlaceholderText(QString());
    setText(v.toString());
    return true;
}

void NumberEdit::keyPressEvent(QKeyEvent* e)
{
    const QString before = text();
    QLineEdit::keyPressEvent(e);
    // A printable key that changed nothing was refused by the mask.
    if (!e->text().isEmpty() && e->text().at(0).isPrint() && text() == before && !hasSelectedText())
        app::Settings::instance().bell();
}

void NumberEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Entering the box selects its value, so that typing replaces it.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

} // namespace widgets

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
    static const QRegularExpression re(QStringLiteral("^\\d{0,6}(\\.\\d{0,2})?$"));
    return re;
}
} // namespace

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(pattern(), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(db::Fixed2());
}

bool NumberEdit::acceptable(const QString& text)
{
    return pattern().match(text).hasMatch();
}

db::Fixed2 NumberEdit::value() const
{
    return db::Fixed2::parse(text()).value_or(db::Fixed2());
}

void NumberEdit::setValue(db::Fixed2 v)
{
    setText(v.toString());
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

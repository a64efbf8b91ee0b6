/*
 * Masks typed text with asterisks through a proxy style that overrides a single hint.
 */
#include "widgets/passwordedit.h"

#include <QProxyStyle>

namespace widgets {

namespace {

class StarPasswordStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

} // namespace

PasswordEdit::PasswordEdit(QWidget* parent) : QLineEdit(parent)
{
    // Built by name, the proxy owns a fresh base, not the shared style.
    auto* stars = new StarPasswordStyle(style()->name());
    // setStyle takes no ownership, so the box does.
    stars->setParent(this);
    setStyle(stars);
    setEchoMode(QLineEdit::Password);
}

} // namespace widgets

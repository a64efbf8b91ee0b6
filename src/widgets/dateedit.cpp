#include "widgets/dateedit.h"

#include "session/setting.h"

namespace widgets {

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    applyFormat();
    connect(&app::Settings::instance(), &app::Settings::dateFormatChanged, this, [this] {
        // Keep the date through the change of format; an invalid entry is dropped.
        const std::optional<QDate> d = date();
        applyFormat();
        setDate(d.value_or(QDate()));
    });
}

void DateEdit::applyFormat()
{
    setInputMask(app::Settings::instance().dateInputMask());
}

std::optional<QDate> DateEdit::date() const
{
    return app::Settings::instance().parseDate(text());
}

bool DateEdit::isEmptyDate() const
{
    auto d = date();
    return d && !d->isValid();
}

void DateEdit::setDate(const QDate& d)
{
    setText(app::Settings::instance().formatDate(d));
}

} // namespace widgets

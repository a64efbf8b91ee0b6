#include "widgets/dateedit.h"

#include "session/setting.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <vector>

namespace widgets {

namespace {

bool isLeap(int year)
{
    return QDate::isLeapYear(year);
}

// The numbers from lo to hi whose digits fit what is typed in a part of the entry, blanks
// standing for any digit ("1_" gives 10 to 19 within the range).
std::vector<int> fitting(QStringView typed, int lo, int hi)
{
    std::vector<int> out;
    int scale = 1;
    for (int i = 0; i < typed.size(); ++i)
        scale *= 10;
    for (int n = lo; n <= hi && n < scale; ++n) {
        bool ok = true;
        int rest = n;
        for (int i = int(typed.size()) - 1; i >= 0 && ok; --i, rest /= 10) {
            const QChar c = typed[i];
            if (c.isDigit())
                ok = c.digitValue() == rest % 10;
        }
        if (ok)
            out.push_back(n);
    }
    return out;
}

bool isBlank(QChar c)
{
    return c == u'_' || c == u' ';
}

// Decides, keystroke by keystroke, whether the entry can still become a calendar date. It sees
// the whole entry, mask blanks included ("02.3_.__").
class DateValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        const QStringList parts = input.split(u'.');
        if (parts.size() != 3)
            return Intermediate;
        if (std::all_of(input.begin(), input.end(), [](QChar c) { return c == u'.' || isBlank(c); }))
            return Acceptable; // the empty date
        const bool twoDigits = parts[2].size() == 2;
        const std::vector<int> months = fitting(parts[0], 1, 12);
        const std::vector<int> days = fitting(parts[1], 1, 31);
        std::vector<int> years = fitting(parts[2], twoDigits ? 0 : 1, twoDigits ? 99 : 9999);
        if (twoDigits)
            for (int& y : years)
                y = app::Settings::instance().yearOfTwoDigits(y);
        if (months.empty() || days.empty() || years.empty())
            return Invalid;
        static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        bool possible = false;
        for (int m : months) {
            for (int d : days) {
                if (d > kDays[m - 1])
                    continue;
                if (m == 2 && d == 29 && std::none_of(years.begin(), years.end(), isLeap))
                    continue;
                possible = true;
            }
        }
        if (!possible)
            return Invalid;
        const bool whole = std::none_of(input.begin(), input.end(), isBlank);
        return whole ? Acceptable : Intermediate;
    }
};

} // namespace

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new DateValidator(this));
    applyFormat();
    setDate(QDate());
    connect(&app::Settings::instance(), &app::Settings::dateFormatChanged, this, &DateEdit::formatChanged);
    connect(this, &QLineEdit::inputRejected, this, [] { app::Settings::instance().bell(); });
}

void DateEdit::applyFormat()
{
    setInputMask(app::Settings::instance().dateInputMask());
}

void DateEdit::formatChanged()
{
    // The date the box was given stays exactly that date; a whole date typed is read in the form
    // it was typed in. A part of a date keeps what was typed of month and day, and of the year
    // when all of it was typed.
    const std::optional<QDate> d = date();
    if (d) {
        applyFormat();
        setDate(*d);
        return;
    }
    const QStringList parts = displayText().split(u'.');
    applyFormat();
    if (parts.size() != 3) {
        clear();
        return;
    }
    QString year;
    bool whole = false;
    const int yy = parts[2].toInt(&whole);
    if (whole && parts[2].size() == 2)
        year = QString::number(app::Settings::instance().yearOfTwoDigits(yy));
    else if (whole && parts[2].size() == 4)
        year = QString::number(yy % 100).rightJustified(2, u'0');
    setText(parts[0] + u'.' + parts[1] + u'.' + year);
}

std::optional<QDate> DateEdit::date() const
{
    if (text() == givenText_)
        return given_;
    // A blank place between typed ones is a part of a date ("07.17.20__" is no 2020).
    const QString shown = displayText();
    const bool anyTyped = std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
    if (anyTyped && std::any_of(shown.begin(), shown.end(), isBlank))
        return std::nullopt;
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
    setCursorPosition(0); // typing begins with the month
    given_ = d;
    givenText_ = text();
}

void DateEdit::keyPressEvent(QKeyEvent* e)
{
    // Enter on a part of a date is refused like a key that makes no date.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !isReadOnly() && !holdsDate()) {
        app::Settings::instance().bell();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DateEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // The user leaves the box for another control of the window (not for a box or menu that
    // opens over it, nor for another window) with a part of a date in it: refused.
    const Qt::FocusReason why = e->reason();
    const bool leavingForAnotherControl = why == Qt::TabFocusReason || why == Qt::BacktabFocusReason
                                          || why == Qt::MouseFocusReason || why == Qt::ShortcutFocusReason
                                          || why == Qt::OtherFocusReason;
    if (!leavingForAnotherControl || isReadOnly() || !isEnabled() || holdsDate())
        return;
    app::Settings::instance().bell();
    // After the focus change is complete; by then the other control may have put a date in
    // (Cancel shows the stored row again), and then the box is left as it is.
    QPointer<DateEdit> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && !self->isReadOnly() && self->isEnabled() && !self->holdsDate())
            self->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace widgets

/*
 * Holds the program-wide choice between two-digit and four-digit years, and writes, masks and
 * reads dates month first. A change of that choice is announced by dateFormatChanged, on which the
 * DateEdit boxes rebuild their mask and text. applySettings stands apart and sets the default
 * locale.
 */
#include "startup/setting.h"

#include <QApplication>
#include <QLocale>

namespace app {

Settings& Settings::instance()
{
    static Settings* s = new Settings();
    return *s;
}

void Settings::useFourDigitYears()
{
    if (fourDigitYears_)
        return;
    // Set before the signal, since the slots ask for the new mask at once.
    fourDigitYears_ = true;
    emit dateFormatChanged();
}

void Settings::resetForNewRun()
{
    if (!fourDigitYears_)
        return;
    fourDigitYears_ = false;
    emit dateFormatChanged();
}

QString Settings::dateFormat() const
{
    return fourDigitYears_ ? QStringLiteral("MM.dd.yyyy") : QStringLiteral("MM.dd.yy");
}

QString Settings::dateInputMask() const
{
    return fourDigitYears_ ? QStringLiteral("99.99.9999;_") : QStringLiteral("99.99.99;_");
}

QString Settings::formatDate(const QDate& d) const
{
    return d.isValid() ? d.toString(dateFormat()) : QString();
}

// Blank text gives a null QDate, the empty date; nullopt means the text is not a date.
std::optional<QDate> Settings::parseDate(const QString& typed) const
{
    QString s = typed;
    s.remove(u'_');
    if (s.trimmed().remove(u'.').remove(u' ').isEmpty())
        return QDate();
    const QStringList parts = s.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    bool okM = false, okD = false, okY = false;
    int m = parts[0].trimmed().toInt(&okM);
    int d = parts[1].trimmed().toInt(&okD);
    const QString ys = parts[2].trimmed();
    int y = ys.toInt(&okY);
    if (!okM || !okD || !okY)
        return std::nullopt;
    // A year of one or two digits lands between 80 years back and 19 ahead. In 2024, 43 stays
    // 2043, but 44 gives 2044, past 2043, and becomes 1944; in 2095, 10 gives 2010, before 2015,
    // and becomes 2110.
    if (ys.size() <= 2) {
        const int now = QDate::currentDate().year();
        int candidate = (now / 100) * 100 + y;
        if (candidate > now + 19)
            candidate -= 100;
        else if (candidate < now - 80)
            candidate += 100;
        y = candidate;
    }
    QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void Settings::bell() const
{
    QApplication::beep();
}

void applySettings()
{
    // The operating system's regional settings are ignored: the program's own formats apply.
    QLocale c(QLocale::Chinese, QLocale::China);
    // Numbers written through this locale carry no group separators: 1234567, not 1,234,567.
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
}

} // namespace app

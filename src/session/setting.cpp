#include "session/setting.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
    return fourDigitYears_ ? QStringLiteral("00.00.0000;_") : QStringLiteral("00.00.00;_");
}

QString Settings::formatDate(const QDate& d) const
{
    return d.isValid() ? d.toString(dateFormat()) : QString();
}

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
    // Every place of the entry is typed: "1.2.3" is a part of a date, not 01.02.03.
    if (parts[0].trimmed().size() != 2 || parts[1].trimmed().size() != 2 || (ys.size() != 2 && ys.size() != 4))
        return std::nullopt;
    if (ys.size() == 2)
        y = yearOfTwoDigits(y);
    QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

int Settings::yearOfTwoDigits(int twoDigits) const
{
    const int now = QDate::currentDate().year();
    int year = (now / 100) * 100 + twoDigits;
    if (year > now + 19)
        year -= 100;
    else if (year < now - 80)
        year += 100;
    return year;
}

void Settings::bell() const
{
    QApplication::beep();
}

namespace {

// Qt's own texts (the buttons of the message boxes, the context menus of the entry boxes) in
// Chinese: from Qt's translations folder, or from a translations folder beside the program where
// the program is deployed with its own copy of Qt.
void loadQtChinese()
{
    static QTranslator* qt = nullptr;
    if (qt)
        return;
    auto* t = new QTranslator(qApp);
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString& folder : folders) {
        if (t->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            QCoreApplication::installTranslator(t);
            qt = t;
            return;
        }
    }
    delete t;
}

// A font that holds the simplified characters, whichever of them the desktop has.
void useChineseFont()
{
    QFont f = QApplication::font();
    f.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
                   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("Source Han Sans SC"), QStringLiteral("SimSun")});
    if (f.pointSize() > 0 && f.pointSize() < 10)
        f.setPointSize(10);
    QApplication::setFont(f);
}

} // namespace

void applySettings()
{
    // The operating system's regional settings are ignored: the program's own formats apply.
    QLocale c(QLocale::Chinese, QLocale::China);
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
    loadQtChinese();
    useChineseFont();
}

} // namespace app

#pragma once
// The environment settings in force for the whole run: how dates and numbers are shown and
// typed, and the bell on an invalid entry. One object; every screen reads it.

#include "database/value.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

namespace app {

class Settings : public QObject {
    Q_OBJECT
public:
    static Settings& instance();

    // Dates are month.day.year with a two-digit year until a screen draws the first number of an
    // empty table; from then on the year has four digits for the rest of the run.
    bool fourDigitYears() const { return fourDigitYears_; }
    void useFourDigitYears();
    // Back to the start-up state; for tests that begin a fresh run.
    void resetForNewRun();

    QString dateFormat() const; // Qt format: "MM.dd.yy" or "MM.dd.yyyy"
    QString dateInputMask() const; // "99.99.99;_" or "99.99.9999;_"
    QString formatDate(const QDate& d) const; // "" for the empty date
    // Parses a date typed in the current format. An empty entry (only blanks, points and mask
    // blanks) is the empty date; a date that does not exist gives nullopt. A two-digit year is
    // taken in the century that puts it nearest to today (at most 80 years back, 19 ahead).
    std::optional<QDate> parseDate(const QString& typed) const;

    // Numbers are shown with two decimals and a full stop, no grouping in entry boxes.
    QString formatNumber(db::Fixed2 n) const { return n.toString(); }

    // The audible signal when typing is refused.
    void bell() const;

signals:
    void dateFormatChanged();

private:
    Settings() = default;
    bool fourDigitYears_ = false;
};

// Applies the settings at start-up (Qt's own Chinese texts, the fixed formats); once, before any
// screen opens.
void applySettings();

} // namespace app

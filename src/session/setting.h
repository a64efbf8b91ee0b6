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
    // "00.00.00;_" or "00.00.0000;_": digits only, each place may stay blank, so that the empty
    // date is an entry the mask takes (whether a part entry is a date, the date box decides).
    QString dateInputMask() const;
    QString formatDate(const QDate& d) const; // "" for the empty date
    // Parses a date typed as month.day.year: two digits each for month and day, two or four for
    // the year (a two-digit year is taken in the window below). An empty entry (only blanks,
    // points and mask blanks) is the empty date; a date that does not exist, or a part of one,
    // gives nullopt.
    std::optional<QDate> parseDate(const QString& typed) const;
    // The year a typed two-digit year stands for: the one in the window from 80 years before
    // this year to 19 after it.
    int yearOfTwoDigits(int twoDigits) const;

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

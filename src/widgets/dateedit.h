#pragma once
// A date box in the application's date format (month.day.year, two- or four-digit year as the
// run has it); empty means the empty date.
//
// The box keeps the date it was given exactly, and hands it back for as long as its text is
// what the box showed for it: a date whose year the two-digit form cannot tell (1930 and 2030
// both show as 30) is never read back as another one. Only what the user typed is read, a
// two-digit year in the window around today.
//
// A key that would leave no calendar date possible (month 13, 30 February, 29 February of a year
// that is no leap year) is refused as it is typed, with the bell; a box that holds only part of
// a date cannot be left (the focus stays, with the bell) and its date() is nullopt, never the
// empty date or another day.

#include <QDate>
#include <QLineEdit>

#include <optional>

namespace widgets {

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date given or typed: the empty date when nothing is typed, nullopt for a part of a date.
    std::optional<QDate> date() const;
    void setDate(const QDate& d);
    bool isEmptyDate() const;
    // Whether the text is the empty date or a whole calendar date.
    bool holdsDate() const { return date().has_value(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void applyFormat();
    void formatChanged();

    QDate given_;      // the date last set
    QString givenText_; // the text shown for it
};

} // namespace widgets

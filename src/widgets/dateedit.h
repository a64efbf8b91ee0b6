#pragma once
// A date box in the application's date format (month.day.year, two- or four-digit year as the
// run has it); empty means the empty date.

#include <QDate>
#include <QLineEdit>

#include <optional>

namespace widgets {

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date typed: the empty date when nothing is typed, nullopt for a date that does not exist.
    std::optional<QDate> date() const;
    void setDate(const QDate& d);
    bool isEmptyDate() const;

private:
    void applyFormat();
};

} // namespace widgets

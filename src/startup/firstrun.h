#pragma once
// The first start: with no data directory, the program asks for the first system
// administrator's number, name and password (twice) and builds the data directory from them.
// Nothing of the administrator is built in.

#include "database/store.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

namespace app {

class FirstRunDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstRunDialog(QWidget* parent = nullptr);

    // What was typed, blanks around each entry removed.
    db::FirstOperator values() const;

    QLineEdit* numberBox() const { return number_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* passwordBox() const { return password_; }
    QLineEdit* repeatBox() const { return repeat_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;

private:
    QLineEdit* number_;
    QLineEdit* name_;
    QLineEdit* password_;
    QLineEdit* repeat_;
    QPushButton* confirm_;
    QPushButton* cancel_;
};

// Shows the dialog; nullopt when the user cancels.
std::optional<db::FirstOperator> askFirstOperator();

} // namespace app

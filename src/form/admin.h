#pragma once
// The login form `admin`: identifies the operator by name and password against tabpurview and
// loads the operator's rights level and right flags into the login-wide values. Opened once per
// run, after the splash; three failures of either kind, or a cancel, close it for the rest of
// the run.

#include "form/screen.h"

#include <QPixmap>

class QLineEdit;
class QPushButton;

namespace db {
class Row;
}

namespace widgets {
class TableComboBox;
}

namespace form {


class Admin : public Screen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("admin");

    Admin(db::Store& store, QWidget* mainWindow);

    widgets::TableComboBox* nameBox() const { return name_; }
    QLineEdit* passwordBox() const { return password_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void confirmLogin();
    void cancelLogin();
    void fail(const QString& text);
    static void load(const db::Row& operatorRow);

    QPixmap background_;
    widgets::TableComboBox* name_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace form

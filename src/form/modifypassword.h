#pragma once
// The operator accounts screen `modifypassword`. Its main window "操作员管理" lets the user prove
// that they know an operator's current password, then change it or open the user editor
// "增删用户", in which the rows of tabpurview are browsed, added, changed and removed.
//
// The editor is a window of its own over the others. Closing the main window leaves a shown editor
// on screen until its own "退出" hides it; a hidden editor goes with the main window.

#include "database/cursor.h"
#include "form/screen.h"

#include <QPointer>

class QLineEdit;
class QPushButton;

namespace widgets {
class TableComboBox;
}

namespace form {

class UserEditor;

class ModifyPassword : public Screen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("modifypassword");

    ModifyPassword(db::Store& store, QWidget* mainWindow);

    widgets::TableComboBox* nameBox() const { return name_; }
    QLineEdit* passwordBox() const { return password_; }
    QLineEdit* newPasswordBox() const { return newPassword_; }
    QLineEdit* confirmBox() const { return confirm_; }
    QPushButton* usersButton() const { return users_; }
    QPushButton* changeButton() const { return change_; }
    QPushButton* confirmButton() const { return confirmButton_; }
    QPushButton* exitButton() const { return exit_; }
    UserEditor* editor() const { return editor_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void confirmPassword();
    void changePassword();
    void openEditor();

    QWidget* mainWindow_;
    widgets::TableComboBox* name_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* newPassword_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QPushButton* users_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPointer<UserEditor> editor_;
};

// The user editor "增删用户": one operator row in four boxes, the navigation buttons and the edit
// buttons. It keeps its own place in tabpurview, in number order.
class UserEditor : public QWidget {
    Q_OBJECT
public:
    UserEditor(db::Store& store, QWidget* parent);

    QLineEdit* numberBox() const { return number_; }
    QLineEdit* levelBox() const { return level_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* passwordBox() const { return password_; }
    QPushButton* firstButton() const { return first_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* lastButton() const { return last_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* exitButton() const { return exit_; }
    bool editing() const { return editing_; }

    // The main window that opened the editor has closed: the editor stays on screen, over the
    // program's main window, until its "退出", and then goes.
    void outlive(QWidget* mainWindow);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void toFirst();
    void toPrevious();
    void toNext();
    void toLast();
    void add();
    void modify();
    void save();
    void cancel();
    void remove();
    void leave();

    // The boxes from the current row (the password box empty), and the two states.
    void showCurrent();
    void browsing();
    void editState();
    void setBoxesEnabled(bool number, bool level, bool name, bool password);
    void setNavigation(bool backwards, bool forwards);
    // A refused save: the box, then the boxes show the current row again.
    void refuse(const QString& text);
    db::Store& store() const { return store_; }

    db::Store& store_;
    db::Cursor cursor_;
    QLineEdit* number_ = nullptr;
    QLineEdit* level_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* first_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* last_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* exit_ = nullptr;
    bool editing_ = false;
    bool orphan_ = false;
    // What the navigation buttons allowed before an edit began.
    bool backwards_ = true;
    bool forwards_ = true;
};

} // namespace form

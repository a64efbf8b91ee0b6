/*
 * Changes an operator's password once the old one has been proved, and opens an editor for the
 * operator table. The first window works in two stages: confirming looks the name up and verifies
 * the password, and success enables the boxes and buttons that changing and editing need. Failed
 * tries are counted in the shared login values. The editor walks one cursor over the table in
 * number order and is either browsing or editing; a finished or refused save and a cancel lead
 * back to browsing. It is made hidden with the first window, and handed to the main window if
 * still shown when that closes.
 */
#include "form/modifypassword.h"

#include "database/error.h"
#include "database/password.h"
#include "database/schema.h"
#include "database/store.h"
#include "form/operatorrights.h"
#include "session/session.h"
#include "widgets/msgbox.h"
#include "widgets/passwordedit.h"
#include "widgets/tablecombo.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace form {

namespace {

const QString kTitle = QStringLiteral("操作员管理");
const QString kFailed = QStringLiteral("操作失败！");
const QString kDone = QStringLiteral("操作成功！");
// Field names of the operator table, used for box widths, cursor orders, conditions and
// assignments alike, so a change here has to go together with the schema. The password field is
// written out where it is used.
const std::string_view kNameField = "操作员姓名";
const std::string_view kNumberField = "操作员编号";
const std::string_view kLevelField = "权限级别";

const QString kNote = QStringLiteral("    在本对话框中，您可以修改自己的密码。                          "
                                     "如果您是系统管理员，那么您还可以为本系统增加新用户以及设置他们的密码，"
                                     "或者删除不再使用本系统的用户。");

// The box limits come from the schema, so a field widened there lets more be typed here without a
// change in either window.
int widthOf(std::string_view field)
{
    return db::schema::table(db::tables::purview).field(field).width;
}

QLabel* label(const QString& text, QWidget* box, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(box);
    return l;
}

// The object name is read as Latin-1, so it has to be plain ASCII; the caption comes as a QString
// and may hold any character.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter on a button that has the focus presses it, as in the rest of the program.
    b->setAutoDefault(true);
    return b;
}

// Trailing blanks disregarded, as every comparison of whole texts in the program.
QString withoutTrailingBlanks(QString s)
{
    // Blanks in front count: "ab " becomes "ab" and equals it, while " ab" stays different from
    // "ab". A text of blanks alone ends as the empty string.
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

// ---- the main window ----

ModifyPassword::ModifyPassword(db::Store& store, QWidget* mainWindow)
    : Screen(store, mainWindow, kTitle), mainWindow_(mainWindow)
{
    setObjectName(kFormName);
    // The count of failed tries lives in the login values, outside this window, so it is set back
    // here; otherwise a new window would go on from the tries of an earlier one.
    app::login().cn = 0;

    name_ = new widgets::TableComboBox(this);
    name_->setObjectName(QStringLiteral("nameBox"));
    name_->bind(store, db::tables::purview, kNameField, kNameField);
    name_->lineEdit()->setMaxLength(widthOf(kNameField));
    password_ = new widgets::PasswordEdit(this);
    password_->setObjectName(QStringLiteral("passwordBox"));
    newPassword_ = new widgets::PasswordEdit(this);
    newPassword_->setObjectName(QStringLiteral("newPasswordBox"));
    confirm_ = new widgets::PasswordEdit(this);
    confirm_->setObjectName(QStringLiteral("confirmBox"));
    // The casts give the braced list one element type; without them the loop would not compile, as
    // the combo box and the password boxes are different classes.
    for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(password_), static_cast<QWidget*>(newPassword_),
                       static_cast<QWidget*>(confirm_)}) {
        w->setMinimumWidth(200);
        w->setMinimumHeight(26);
    }

    auto* boxes = new QGridLayout();
    boxes->setHorizontalSpacing(8);
    boxes->setVerticalSpacing(10);
    boxes->addWidget(label(QStringLiteral("请选择操作员："), name_, this), 0, 0);
    boxes->addWidget(name_, 0, 1);
    boxes->addWidget(label(QStringLiteral("请输入密码："), password_, this), 1, 0);
    boxes->addWidget(password_, 1, 1);
    boxes->addWidget(label(QStringLiteral("请输入新密码："), newPassword_, this), 2, 0);
    boxes->addWidget(newPassword_, 2, 1);
    boxes->addWidget(label(QStringLiteral("请确认新密码："), confirm_, this), 3, 0);
    boxes->addWidget(confirm_, 3, 1);

    auto* note = new QGroupBox(QStringLiteral(" 说  明 "), this);
    auto* noteText = new QLabel(kNote, note);
    noteText->setObjectName(QStringLiteral("note"));
    noteText->setWordWrap(true);
    noteText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* noteLayout = new QVBoxLayout(note);
    noteLayout->addWidget(noteText);
    note->setFixedWidth(230);

    users_ = button(QStringLiteral("增删用户"), "usersButton", this);
    change_ = button(QStringLiteral("修改密码"), "changeButton", this);
    confirmButton_ = button(QStringLiteral("密码确定"), "confirmButton", this);
    exit_ = button(QStringLiteral("×退出"), "exitButton", this);
    auto* buttons = new QHBoxLayout();
    for (QPushButton* b : {users_, change_, confirmButton_, exit_}) {
        b->setMinimumSize(86, 30);
        buttons->addWidget(b);
    }

    auto* top = new QHBoxLayout();
    top->addLayout(boxes, 1);
    top->addSpacing(12);
    top->addWidget(note);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(18, 18, 18, 14);
    page->addLayout(top);
    page->addSpacing(14);
    page->addLayout(buttons);

    // Until a password has been confirmed only the name and the password can be given: the user
    // editor too waits for a confirmed password.
    newPassword_->setEnabled(false);
    confirm_->setEnabled(false);
    change_->setEnabled(false);
    users_->setEnabled(false);

    // Built now but not shown; openEditor shows it. As a child of this window it would be
    // destroyed with it, which closeEvent prevents for an editor still on screen.
    editor_ = new UserEditor(store, this);

    connect(confirmButton_, &QPushButton::clicked, this, &ModifyPassword::confirmPassword);
    connect(change_, &QPushButton::clicked, this, &ModifyPassword::changePassword);
    connect(users_, &QPushButton::clicked, this, &ModifyPassword::openEditor);
    connect(exit_, &QPushButton::clicked, this, &QWidget::close);
    // Enter walks through the form: from the name to the password, where it confirms, then from
    // the new password to its repetition, where it changes the password. The two methods are
    // therefore reached without their buttons too.
    connect(name_, &widgets::TableComboBox::enterPressed, password_, [this] { password_->setFocus(Qt::TabFocusReason); });
    connect(password_, &QLineEdit::returnPressed, this, &ModifyPassword::confirmPassword);
    connect(newPassword_, &QLineEdit::returnPressed, confirm_, [this] { confirm_->setFocus(Qt::TabFocusReason); });
    connect(confirm_, &QLineEdit::returnPressed, this, &ModifyPassword::changePassword);
    setTabOrder(name_, password_);
    setTabOrder(password_, newPassword_);
    setTabOrder(newPassword_, confirm_);
    setTabOrder(confirm_, users_);
    setTabOrder(users_, change_);
    setTabOrder(change_, confirmButton_);
    setTabOrder(confirmButton_, exit_);

    centre();
    name_->setFocus(Qt::OtherFocusReason);
}

// Checks the name, then the password, and on success moves the window to its second stage. A wrong
// name and a wrong password add to the same count: two wrong names followed by one wrong password
// make 3, and the window closes.
void ModifyPassword::confirmPassword()
{
    // Enter in the password box calls this as well as the button, so the button's state is tested
    // here.
    if (!confirmButton_->isEnabled())
        return;
    const QString name = name_->value().trimmed();
    const QString typed = password_->text().trimmed();
    app::LoginValues& v = app::login();
    try {
        // The operator table as it is now, in name order; only a whole name is found.
        db::Cursor operators(store(), db::tables::purview);
        // The seek below is given a name, so the cursor has to be ordered by the name field first.
        operators.setOrder(kNameField);
        if (!operators.seek(name)) {
            ++v.cn;
            if (msgbox::question(this, kTitle, QStringLiteral("操作员错误，请重新输入！"))) {
                name_->clearValue();
                name_->setFocus(Qt::OtherFocusReason);
            }
            // Tested after the question whatever its answer was: the third failure closes the
            // window even if the user wanted to try again. Before that, answering no leaves the
            // window open with the name as typed.
            if (v.cn >= 3)
                close();
            return;
        }
        // The typed text is trimmed because both places that store a password hash it trimmed;
        // with blanks left on, a correct password would not match.
        if (!db::password::verify(operators.current().text("密码"), typed)) {
            ++v.cn;
            const bool again = msgbox::question(this, kTitle, QStringLiteral("原密码错误，请重新输入！"));
            // The limit comes before the answer, so a third wrong password closes the window even
            // after a yes. Unlike with a wrong name, a no closes it on the first or second failure
            // as well.
            if (v.cn >= 3) {
                msgbox::warning(this, kFailed, QStringLiteral("对不起，您无权修改密码！"));
                close();
                return;
            }
            if (!again) {
                close();
                return;
            }
            password_->clear();
            password_->setFocus(Qt::OtherFocusReason);
            return;
        }
    } catch (const db::Error& e) {
        // A database error is not counted as a failed try, and the window stays in its first
        // stage.
        msgbox::stop(this, kTitle, e.message());
        return;
    }
    // The second stage. The name box is locked because changePassword reads the name from it
    // again, and it should still be the one whose password was confirmed.
    users_->setEnabled(true);
    change_->setEnabled(true);
    confirmButton_->setEnabled(false);
    newPassword_->setEnabled(true);
    confirm_->setEnabled(true);
    name_->setEnabled(false);
    password_->setEnabled(false);
    newPassword_->setFocus(Qt::OtherFocusReason);
}

// Checks the new password, stores its hash in the row with the confirmed name, and empties the
// boxes. An empty password, a differing repetition or a database error leaves the window in its
// second stage for another attempt.
void ModifyPassword::changePassword()
{
    if (!change_->isEnabled())
        return;
    // Unlocked ahead of the checks, since success and a vanished operator both leave these two
    // boxes open. The paths that stay in the second stage lock them again through the lambda
    // below.
    name_->setEnabled(true);
    password_->setEnabled(true);
    const QString fresh = newPassword_->text().trimmed();
    auto again = [this] {
        name_->setEnabled(false);
        password_->setEnabled(false);
        newPassword_->setFocus(Qt::OtherFocusReason);
    };
    // Tested after trimming, so a password of blanks alone counts as none.
    if (fresh.isEmpty()) {
        msgbox::warning(this, kTitle, QStringLiteral("请输入新密码！"));
        again();
        return;
    }
    // The comparison keeps leading blanks although the stored password loses them: " ab" against
    // "ab" is refused, while " ab" in both boxes passes and is stored as the hash of "ab".
    if (withoutTrailingBlanks(newPassword_->text()) != withoutTrailingBlanks(confirm_->text())) {
        msgbox::warning(this, kTitle, QStringLiteral("新密码输入有误，请重新输入！"));
        newPassword_->clear();
        confirm_->clear();
        again();
        return;
    }
    const QString name = name_->value().trimmed();
    try {
        // Hashed once before the update. The assignment holds a reference to this string, so it
        // has to live until the update returns.
        const QString stored = db::password::hash(fresh);
        const int written = store().update(db::tables::purview, db::Condition::exact(kNameField, name),
                                           {{"密码", [&](const db::Row&) { return db::Value(stored); }}});
        if (written == 0) {
            // The operator was removed or renamed since its password was confirmed (in the user
            // editor or another window): nobody has the new password, and the confirmation starts
            // again.
            msgbox::stop(this, kTitle, QStringLiteral("操作员“%1”已不存在（也许已被删除或改名），密码没有修改。").arg(name));
            newPassword_->clear();
            confirm_->clear();
            password_->clear();
            newPassword_->setEnabled(false);
            confirm_->setEnabled(false);
            change_->setEnabled(false);
            confirmButton_->setEnabled(true);
            name_->setFocus(Qt::OtherFocusReason);
            return;
        }
    } catch (const db::Error& e) {
        // The new password stays in its boxes, so the user can try again without typing it a
        // second time.
        msgbox::stop(this, kTitle, e.message());
        again();
        return;
    }
    msgbox::warning(this, kTitle, QStringLiteral("密码修改成功！"));
    password_->clear();
    newPassword_->clear();
    confirm_->clear();
    newPassword_->setEnabled(false);
    confirm_->setEnabled(false);
}

void ModifyPassword::openEditor()
{
    if (!users_->isEnabled() || !editor_)
        return;
    // Showing an editor that is already on screen does nothing by itself; raising and activating
    // bring it to the front on a second press.
    editor_->show();
    editor_->raise();
    editor_->activateWindow();
}

void ModifyPassword::closeEvent(QCloseEvent* e)
{
    // A shown editor stays on screen; a hidden one goes with this window.
    if (editor_ && editor_->isVisible())
        editor_->outlive(mainWindow_);
    // Comes after the hand-over, so that the editor no longer belongs to this window when the
    // closing runs its course.
    Screen::closeEvent(e);
}

// ---- the user editor ----

UserEditor::UserEditor(db::Store& store, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      store_(store), cursor_(store, db::tables::purview)
{
    setObjectName(QStringLiteral("usereditor"));
    setWindowTitle(QStringLiteral("增删用户"));
    // Gives the four navigation buttons their sequence: first, previous, next and last all follow
    // the operator number.
    cursor_.setOrder(kNumberField);

    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("numberBox"));
    number_->setMaxLength(widthOf(kNumberField));
    level_ = new QLineEdit(this);
    level_->setObjectName(QStringLiteral("levelBox"));
    level_->setMaxLength(widthOf(kLevelField));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("nameBox"));
    name_->setMaxLength(widthOf(kNameField));
    password_ = new widgets::PasswordEdit(this);
    password_->setObjectName(QStringLiteral("passwordBox"));
    for (QLineEdit* b : {number_, level_, name_, password_}) {
        b->setMinimumWidth(170);
        b->setMinimumHeight(26);
    }

    auto* boxes = new QGridLayout();
    boxes->setHorizontalSpacing(8);
    boxes->setVerticalSpacing(10);
    boxes->addWidget(label(QStringLiteral("操作员编号："), number_, this), 0, 0);
    boxes->addWidget(number_, 0, 1);
    boxes->addWidget(label(QStringLiteral("权限级别："), level_, this), 1, 0);
    boxes->addWidget(level_, 1, 1);
    boxes->addWidget(label(QStringLiteral("操作员姓名："), name_, this), 2, 0);
    boxes->addWidget(name_, 2, 1);
    boxes->addWidget(label(QStringLiteral("密码："), password_, this), 3, 0);
    boxes->addWidget(password_, 3, 1);

    first_ = button(QStringLiteral("|<"), "firstButton", this);
    previous_ = button(QStringLiteral("<"), "previousButton", this);
    next_ = button(QStringLiteral(">"), "nextButton", this);
    last_ = button(QStringLiteral(">|"), "lastButton", this);
    auto* navigation = new QHBoxLayout();
    navigation->setSpacing(4);
    for (QPushButton* b : {first_, previous_, next_, last_}) {
        b->setFixedSize(44, 28);
        navigation->addWidget(b);
    }
    navigation->addStretch(1);

    add_ = button(QStringLiteral("添加"), "cadd", this);
    save_ = button(QStringLiteral("保存"), "csave", this);
    cancel_ = button(QStringLiteral("取消"), "ccancel", this);
    modify_ = button(QStringLiteral("修改"), "cmodify", this);
    remove_ = button(QStringLiteral("删除"), "cdel", this);
    exit_ = button(QStringLiteral("退出"), "cexit", this);
    auto* edits = new QGridLayout();
    edits->setSpacing(6);
    int i = 0;
    for (QPushButton* b : {add_, save_, cancel_, modify_, remove_, exit_}) {
        b->setMinimumSize(64, 28);
        // Two rows of three: indexes 0 to 2 fill row 0 and 3 to 5 fill row 1. Index 4, the delete
        // button, lands in row 4 / 3 = 1, column 4 % 3 = 1.
        edits->addWidget(b, i / 3, i % 3);
        ++i;
    }

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(18, 18, 18, 14);
    page->addLayout(boxes);
    page->addSpacing(10);
    page->addLayout(navigation);
    page->addSpacing(4);
    page->addLayout(edits);

    connect(first_, &QPushButton::clicked, this, &UserEditor::toFirst);
    connect(previous_, &QPushButton::clicked, this, &UserEditor::toPrevious);
    connect(next_, &QPushButton::clicked, this, &UserEditor::toNext);
    connect(last_, &QPushButton::clicked, this, &UserEditor::toLast);
    connect(add_, &QPushButton::clicked, this, &UserEditor::add);
    connect(save_, &QPushButton::clicked, this, &UserEditor::save);
    connect(cancel_, &QPushButton::clicked, this, &UserEditor::cancel);
    connect(modify_, &QPushButton::clicked, this, &UserEditor::modify);
    connect(remove_, &QPushButton::clicked, this, &UserEditor::remove);
    connect(exit_, &QPushButton::clicked, this, &UserEditor::leave);
    setTabOrder(number_, level_);
    setTabOrder(level_, name_);
    setTabOrder(name_, password_);

    try {
        cursor_.first();
    } catch (const db::Error&) {
    }
    // Runs even if the read above failed: the window is built either way, and the error is not
    // reported at this point.
    showCurrent();
    browsing();
    // Centred on the screen, as the main window is.
    adjustSize();
    // Needs the final size, hence adjustSize before it. On an available area of 1920 x 1080 at the
    // origin, a window of 400 x 300 goes to (959 - 199, 539 - 149) = (760, 390).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// Fills the boxes from the cursor's row and so throws away whatever was typed. Cancel, refusals
// and navigation all rely on this. The emptied password box matters to save, which takes an empty
// one on an existing operator as "keep the old password".
void UserEditor::showCurrent()
{
    const db::Row& r = cursor_.current();
    number_->setText(r.text(kNumberField));
    level_->setText(r.text(kLevelField));
    name_->setText(r.text(kNameField));
    // The stored password is never shown, not even as stars.
    password_->clear();
}

void UserEditor::setBoxesEnabled(bool number, bool level, bool name, bool password)
{
    number_->setEnabled(number);
    level_->setEnabled(level);
    name_->setEnabled(name);
    password_->setEnabled(password);
}

// Remembers which directions are open and applies them only outside editing. At the last row
// (true, false) is kept: during an edit all four buttons are off, and afterwards the two backward
// ones return while the forward ones stay off.
void UserEditor::setNavigation(bool backwards, bool forwards)
{
    backwards_ = backwards;
    forwards_ = forwards;
    first_->setEnabled(backwards && !editing_);
    previous_->setEnabled(backwards && !editing_);
    next_->setEnabled(forwards && !editing_);
    last_->setEnabled(forwards && !editing_);
}

// The state without an edit. The flag has to be cleared before setNavigation is called, which
// reads it to decide whether the buttons may come back.
void UserEditor::browsing()
{
    editing_ = false;
    setBoxesEnabled(false, false, false, false);
    for (QPushButton* b : {add_, modify_, remove_, exit_})
        b->setEnabled(true);
    save_->setEnabled(false);
    cancel_->setEnabled(false);
    setNavigation(backwards_, forwards_);
}

// Enables saving and cancelling and blocks the rest, including the exit button, so an edit ends
// through save or cancel. The callers choose which boxes are open: all of them for a new row, two
// for an existing one.
void UserEditor::editState()
{
    editing_ = true;
    for (QPushButton* b : {add_, modify_, remove_, exit_})
        b->setEnabled(false);
    save_->setEnabled(true);
    cancel_->setEnabled(true);
    // While a row is being typed the editor stays on it.
    setNavigation(backwards_, forwards_);
}

void UserEditor::toFirst()
{
    try {
        cursor_.first();
    } catch (const db::Error& e) {
        msgbox::stop(this, kTitle, e.message());
        return;
    }
    showCurrent();
    // Forward is opened without looking whether a second row exists; toNext finds that out when
    // pressed.
    setNavigation(false, true);
}

// The beginning is noticed by stepping over it. Going from row 2 to row 1 leaves both directions
// open; the next press finds no earlier row, returns to row 1, says so and turns the backward
// buttons off.
void UserEditor::toPrevious()
{
    bool before = false;
    try {
        if (!cursor_.previous()) {
            before = true;
            cursor_.first();
        }
    } catch (const db::Error& e) {
        // On an error the boxes and the buttons stay as they were, here and in the other three
        // navigation methods.
        msgbox::stop(this, kTitle, e.message());
        return;
    }
    if (before)
        msgbox::warning(this, QStringLiteral("信息窗口"), QStringLiteral("已是第一个记录"));
    showCurrent();
    setNavigation(!before, true);
}

// The mirror of toPrevious: a failed step returns to the last row, and only then are the forward
// buttons turned off.
void UserEditor::toNext()
{
    bool past = false;
    try {
        if (!cursor_.next()) {
            past = true;
            cursor_.last();
        }
    } catch (const db::Error& e) {
        msgbox::stop(this, kTitle, e.message());
        return;
    }
    if (past)
        msgbox::warning(this, QStringLiteral("管理窗口"), QStringLiteral("已经是最后一条记录"));
    showCurrent();
    setNavigation(true, !past);
}

void UserEditor::toLast()
{
    try {
        cursor_.last();
    } catch (const db::Error& e) {
        msgbox::stop(this, kTitle, e.message());
        return;
    }
    showCurrent();
    setNavigation(true, false);
}

// Empties the boxes but leaves the cursor where it is, so cancelling brings back the row shown
// before. Nothing records that this is a new row: save decides that by the number, and an existing
// number typed here turns into a change of that operator.
void UserEditor::add()
{
    setBoxesEnabled(true, true, true, true);
    for (QLineEdit* b : {number_, level_, name_, password_})
        b->clear();
    editState();
    number_->setFocus(Qt::OtherFocusReason);
}

void UserEditor::modify()
{
    // The row as it is now: the rights screen or another window may have changed it (its level)
    // or removed it since the editor reached it, and the save writes what the boxes show.
    try {
        if (!cursor_.refresh()) {
            msgbox::warning(this, kTitle, QStringLiteral("该操作员已被删除（也许是在另一个窗口中），不能修改。"));
            // Evaluated from left to right: the following row is taken, failing that the preceding
            // one, and failing both the cursor goes to the first. Where the row lies is not worked
            // out, so both directions are opened.
            if (!cursor_.next() && !cursor_.previous())
                cursor_.first();
            showCurrent();
            setNavigation(true, true);
            return;
        }
    } catch (const db::Error& e) {
        msgbox::stop(this, kTitle, e.message());
        return;
    }
    showCurrent();
    // The number stays locked because save finds the row by it; the level is shown but cannot be
    // typed over here.
    setBoxesEnabled(false, false, true, true);
    editState();
    name_->setFocus(Qt::OtherFocusReason);
}

void UserEditor::cancel()
{
    try {
        cursor_.refresh();
    } catch (const db::Error&) {
    }
    showCurrent();
    browsing();
}

// Tells the reason and puts the cursor's row back into the boxes, so the typed values are lost. It
// does not leave the editing state; save calls finish after it. Its own catch keeps a failed
// refresh from reaching save's handler, which would show a second box.
void UserEditor::refuse(const QString& text)
{
    msgbox::warning(this, kFailed, text);
    try {
        cursor_.refresh();
    } catch (const db::Error&) {
    }
    showCurrent();
}

// Serves new and existing operators alike. The cheap checks on the typed text come first, then the
// number is looked up: no row means an insert, a row means an update after a further question.
// Apart from a no to the first question, every way out ends the edit.
void UserEditor::save()
{
    if (!editing_)
        return;
    const QString number = number_->text().trimmed();
    const QString level = level_->text().trimmed();
    const QString name = name_->text().trimmed();
    const QString typedPassword = password_->text().trimmed();
    // No: nothing is written, and the user goes on typing (or cancels).
    if (!msgbox::question(this, kTitle, QStringLiteral("确定要保存吗？")))
        return;

    auto finish = [this] {
        setBoxesEnabled(false, false, false, false);
        number_->setFocus(Qt::OtherFocusReason);
        browsing();
    };
    const QString levelOneMessage = QStringLiteral("级别1为系统管理员，不能有多个，请重新输入！");
    const QString levelsMessage = QStringLiteral("级别只能是2、3或4，请重新输入");
    try {
        if (number.isEmpty()) {
            refuse(QStringLiteral("操作员编号编号不能为空"));
            finish();
            return;
        }
        // Tests the first character, so "1" is refused and "10" or "12" with it. The order
        // matters: as texts these sort before "4" and would pass the next check.
        if (level.startsWith(u'1')) {
            refuse(levelOneMessage);
            finish();
            return;
        }
        // A comparison of texts, not of numbers: "5" and "40" sort after "4" and are refused,
        // while an empty level or "3x" passes and is left to the check against the known levels
        // further down.
        if (level.compare(QStringLiteral("4")) > 0) {
            refuse(QStringLiteral("级别不能大于4，请重新输入"));
            finish();
            return;
        }
        const db::Condition byNumber = db::Condition::exact(kNumberField, number);
        const std::optional<db::Row> existing = store().findFirst(db::tables::purview, byNumber);
        if (!existing) {
            // A new operator needs a level whose rights are known, and a password to log in with.
            const std::optional<rights::Flags> flags = rights::forNewOperator(level);
            if (!flags) {
                refuse(levelsMessage);
                finish();
                return;
            }
            if (typedPassword.isEmpty()) {
                refuse(QStringLiteral("密码不能为空，请输入密码"));
                finish();
                return;
            }
            db::Row row(db::schema::table(db::tables::purview));
            row.set(kNumberField, number);
            row.set(kNameField, name);
            row.set("密码", db::password::hash(typedPassword));
            row.set(kLevelField, level);
            const auto& fields = db::schema::rightFields();
            // The flags are matched to the right fields by position, so both have to keep the same
            // order, and there must be a flag for each field.
            for (size_t i = 0; i < fields.size(); ++i)
                row.set(fields[i], (*flags)[i]);
            const qint64 rowid = store().insert(row);
            // Moves the cursor to the new row, so browsing goes on from there in number order.
            cursor_.goTo(rowid);
            showCurrent();
            msgbox::warning(this, kDone, QStringLiteral("数据保存完毕"));
            finish();
            return;
        }
        // The system administrator is changed nowhere in the editor, whichever way the row is reached.
        if (rights::isAdministrator(*existing)) {
            refuse(levelOneMessage);
            finish();
            return;
        }
        // A level nobody could work with is not written; an operator's own level may stay.
        if (!rights::forNewOperator(level) && level != existing->text(kLevelField).trimmed()) {
            refuse(levelsMessage);
            finish();
            return;
        }
        // Asked after the modify button too, since the number then belongs to an existing row. A
        // no drops the typed values and shows the cursor's row as the table now has it.
        if (!msgbox::question(this, kTitle, QStringLiteral("该操作员已经存在，要修改吗？"))) {
            msgbox::warning(this, kTitle, QStringLiteral("返回"));
            cursor_.refresh();
            showCurrent();
            finish();
            return;
        }
        std::vector<db::Store::Assignment> set = {
            {kNumberField, [&](const db::Row&) { return db::Value(number); }},
            {kLevelField, [&](const db::Row&) { return db::Value(level); }},
            {kNameField, [&](const db::Row&) { return db::Value(name); }},
        };
        // Declared outside the block below because the assignment refers to it, and the assignment
        // runs in the update after that block has ended.
        QString stored;
        if (!typedPassword.isEmpty()) {
            stored = db::password::hash(typedPassword);
            set.push_back({"密码", [&](const db::Row&) { return db::Value(stored); }});
        }
        // Removed at another desk while the question stood: nothing was changed, and saying so.
        if (store().update(db::tables::purview, byNumber, set) == 0) {
            refuse(QStringLiteral("该操作员已被删除，数据没有保存。"));
            finish();
            return;
        }
        // After an existing number typed under the add button the cursor still stands on another
        // row; this takes it to the one just changed.
        cursor_.goTo(existing->rowid());
        showCurrent();
        msgbox::warning(this, kDone, QStringLiteral("数据修改完毕"));
        finish();
    } catch (const db::Error& e) {
        msgbox::stop(this, kTitle, e.message());
        // The refresh may fail for the same reason as the save. Caught here, because an exception
        // must not leave a slot into Qt's event loop.
        try {
            cursor_.refresh();
        } catch (const db::Error&) {
        }
        showCurrent();
        finish();
    }
}

// Deletes by the number shown in the box, after counting how many administrators there are and how
// many of them would go.
void UserEditor::remove()
{
    if (!msgbox::question(this, kTitle, QStringLiteral("确定要删除吗？")))
        return;
    const QString number = number_->text().trimmed();
    try {
        // Every row with this number goes, and every row whose number is blank; the system
        // administrator may not be among them when no other one would be left (no screen can make
        // a new one).
        int administrators = 0;
        int leaving = 0;
        for (const db::Row& r : store().rows(db::tables::purview)) {
            if (!rights::isAdministrator(r))
                continue;
            ++administrators;
            const QString n = r.text(kNumberField).trimmed();
            if (n == number || n.isEmpty())
                ++leaving;
        }
        // With administrators "01" and "02", deleting "01" gives 1 of 2 and goes ahead; with "01"
        // alone it is 1 of 1 and is refused. A sole administrator with a blank number blocks every
        // deletion, as it would go along. The first test keeps 0 of 0 from refusing when there is
        // none.
        if (administrators > 0 && leaving == administrators) {
            msgbox::warning(this, kFailed, QStringLiteral("级别1为系统管理员，不能删除！系统中必须有一个系统管理员。"));
            return;
        }
        store().removeMaster(db::tables::purview, kNumberField, number);
        // The cursor's row may be among those deleted, so it starts again from the first.
        cursor_.first();
    } catch (const db::Error& e) {
        msgbox::stop(this, kTitle, e.message());
        return;
    }
    showCurrent();
    setNavigation(true, true);
    msgbox::warning(this, kDone, QStringLiteral("删除完毕"));
}

// Hides rather than closes, so openEditor can show the same editor again. Once its first window is
// gone nothing would reopen it, so then it is deleted.
void UserEditor::leave()
{
    hide();
    if (orphan_)
        deleteLater();
}

// Gives the editor the main window as its parent and marks it to delete itself when left or
// closed. Changing the parent hides a window and resets its position, so the place is noted before
// and restored, and the window shown again. The flags are passed along because otherwise it would
// become a plain child inside the main window.
void UserEditor::outlive(QWidget* mainWindow)
{
    orphan_ = true;
    const QPoint at = pos();
    setParent(mainWindow, windowFlags());
    move(at);
    show();
}

void UserEditor::closeEvent(QCloseEvent* e)
{
    // Closed from outside (the program ends, or a restore closes every screen).
    e->accept();
    // Deferred, since the object is still handling its own close event.
    if (orphan_)
        deleteLater();
}

} // namespace form

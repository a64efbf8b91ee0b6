/*
 * Asks for an operator's name and password and, when both match a row of the operator table,
 * copies that row's rights into the values returned by app::login(). The confirm button and Enter
 * in the password box both lead to confirmLogin(), which ends in fail() or in load() and close().
 * The failure count is kept in app::login().cn, outside the window, where other code can read it
 * after the window has closed. Cancelling asks first and leaves the rights untouched.
 */
#include "form/admin.h"

#include "database/cursor.h"
#include "database/error.h"
#include "database/password.h"
#include "database/schema.h"
#include "widgets/msgbox.h"
#include "widgets/passwordedit.h"
#include "widgets/picture.h"
#include "widgets/tablecombo.h"
#include "session/session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace form {

namespace {

const QString kTitle = QStringLiteral("系统登录");
// One constant serves both the list of names and the cursor's order, so the lookup goes by the
// same field the operator chose from.
const std::string_view kNameField = db::field::operatorName;

} // namespace

Admin::Admin(db::Store& store, QWidget* mainWindow)
    : Screen(store, mainWindow, kTitle), background_(widgets::picture(widgets::pictures::login))
{
    setObjectName(kFormName);
    // The count belongs to the login-wide values, not to this object, so it is set back to 0 for
    // each new window.
    app::login().cn = 0;

    auto* nameLabel = new QLabel(QStringLiteral("操作员："), this);
    name_ = new widgets::TableComboBox(this);
    name_->bind(store, db::tables::purview, kNameField, kNameField);
    name_->setObjectName(QStringLiteral("operatorName"));
    nameLabel->setBuddy(name_);

    auto* passwordLabel = new QLabel(QStringLiteral("密  码："), this);
    password_ = new widgets::PasswordEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    passwordLabel->setBuddy(password_);

    confirm_ = new QPushButton(QStringLiteral("确 定"), this);
    confirm_->setObjectName(QStringLiteral("confirm"));
    cancel_ = new QPushButton(QStringLiteral("取 消"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    // Enter on a button that has the focus presses it, as in the rest of the program.
    confirm_->setAutoDefault(true);
    cancel_->setAutoDefault(true);
    for (QPushButton* b : {confirm_, cancel_})
        b->setMinimumSize(88, 30);

    for (QLabel* l : {nameLabel, passwordLabel})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name_->setMinimumWidth(200);
    name_->setMinimumHeight(28);
    password_->setMinimumHeight(28);

    // The picture's upper part carries the product's name; the controls sit in its light
    // lower part.
    auto* fields = new QGridLayout();
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(12);
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(name_, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(password_, 1, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(confirm_);
    buttons->addSpacing(16);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(60, 120, 60, 18);
    page->addLayout(fields);
    page->addSpacing(16);
    page->addLayout(buttons);
    page->addStretch(1);

    setFixedSize(440, 270);
    centre();

    connect(confirm_, &QPushButton::clicked, this, &Admin::confirmLogin);
    connect(cancel_, &QPushButton::clicked, this, &Admin::cancelLogin);
    // Enter in the name box only moves on to the password. The Tab reason makes a line edit select
    // its whole text, so typing replaces a password left from a failed try.
    connect(name_, &widgets::TableComboBox::enterPressed, password_, [this] { password_->setFocus(Qt::TabFocusReason); });
    connect(password_, &QLineEdit::returnPressed, this, &Admin::confirmLogin);
    // Each call places its second widget right after its first, so the chain has to be built from
    // the front.
    setTabOrder(name_, password_);
    setTabOrder(password_, confirm_);
    setTabOrder(confirm_, cancel_);
    name_->setFocus(Qt::OtherFocusReason);
}

void Admin::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    widgets::paintCovering(p, rect(), background_, palette().color(QPalette::Window));
}

void Admin::confirmLogin()
{
    // Both texts are trimmed, so blanks around a name or password play no part in the comparison.
    const QString name = name_->value().trimmed();
    const QString typedPassword = password_->text().trimmed();
    try {
        // The operator table as it is now, in name order; only a whole name is found.
        db::Cursor operators(store(), db::tables::purview);
        // The order has to be set before seek(), which looks the name up in that order and leaves
        // the cursor on the row that current() then reads.
        operators.setOrder(kNameField);
        if (!operators.seek(name)) {
            fail(QStringLiteral("操作员错误，请重新输入！"));
            return;
        }
        if (!db::password::verify(operators.current().text(db::field::password), typedPassword)) {
            fail(QStringLiteral("密码错误，请重新输入！"));
            return;
        }
        // Reached only when name and password both match, so a failed try never changes the level
        // or the flags.
        load(operators.current());
    } catch (const db::Error& e) {
        // A database error is not the operator's mistake: it does not raise the count, and the
        // window stays open for another try.
        msgbox::stop(this, kTitle, e.message());
        return;
    }
    close();
}

void Admin::fail(const QString& text)
{
    // Wrong names and wrong passwords count together; what was typed stays in the boxes.
    ++app::login().cn;
    // The message comes before the test, so the third failure, when cn goes from 2 to 3, is still
    // explained before the window closes.
    msgbox::stop(this, kTitle, text);
    if (app::login().cn >= 3)
        close();
}

void Admin::cancelLogin()
{
    if (msgbox::question(this, kTitle, QStringLiteral("真的想要退出吗？")))
        close();
}

void Admin::load(const db::Row& row)
{
    app::LoginValues& v = app::login();
    v.purview = app::levelFromText(row.text(db::field::level));
    // Fields and flags are paired by position: the first right field fills flags[0], the second
    // flags[1]. The loop ends with the shorter list and leaves further flags as they were.
    // Changing the order of either list changes which right each flag holds.
    const auto& fields = db::schema::rightFields();
    for (size_t i = 0; i < fields.size() && i < v.flags.size(); ++i)
        v.flags[i] = row.logical(fields[i]);
    // Announced last, so that whoever reacts to it finds the level and all the copied flags
    // already in place.
    app::announceLogin();
}

} // namespace form

/*
 * Asks for the first system administrator in a modal dialog and hands the entries back to the
 * caller, storing nothing itself. askFirstOperator runs the dialog, and the confirm button leads
 * to the overridden accept, which lets it close as accepted only when values() passes the checks.
 * The caller gets the same values() afterwards, so what was checked is what is returned.
 */
#include "startup/firstrun.h"

#include "database/schema.h"
#include "widgets/msgbox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

const QString kTitle = QStringLiteral("首次使用");

// The length limits of the boxes come from the schema's column widths, so a change there carries
// over to the dialog.
int widthOf(std::string_view field)
{
    return db::schema::table(db::tables::purview).field(field).width;
}

} // namespace

FirstRunDialog::FirstRunDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("firstrun"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* welcome = new QLabel(QStringLiteral("欢迎使用Ardenvo！"), this);
    QFont big = welcome->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    welcome->setFont(big);
    auto* intro = new QLabel(QStringLiteral("本机还没有数据目录。请设置第一位系统管理员，"
                                            "确定后即建立新的数据目录，以后用此管理员登录。"),
                             this);
    intro->setWordWrap(true);

    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("number"));
    number_->setMaxLength(widthOf(db::field::operatorNumber));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setMaxLength(widthOf(db::field::operatorName));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    repeat_ = new QLineEdit(this);
    repeat_->setObjectName(QStringLiteral("repeat"));
    repeat_->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("管理员编号："), number_);
    form->addRow(QStringLiteral("管理员姓名："), name_);
    form->addRow(QStringLiteral("密    码："), password_);
    form->addRow(QStringLiteral("确认密码："), repeat_);

    confirm_ = new QPushButton(QStringLiteral("确 定"), this);
    confirm_->setObjectName(QStringLiteral("confirm"));
    confirm_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取 消"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    for (QPushButton* b : {confirm_, cancel_})
        b->setMinimumSize(88, 30);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(confirm_);
    buttons->addSpacing(12);
    buttons->addWidget(cancel_);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 20, 24, 18);
    page->setSpacing(14);
    page->addWidget(welcome);
    page->addWidget(intro);
    page->addLayout(form);
    page->addLayout(buttons);
    setMinimumWidth(420);

    connect(confirm_, &QPushButton::clicked, this, &FirstRunDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &FirstRunDialog::reject);
    number_->setFocus();
}

db::FirstOperator FirstRunDialog::values() const
{
    // The password is trimmed too: " ab 1 " becomes "ab 1" with its inner blank kept, and an entry
    // of blanks alone counts as empty in accept().
    return {number_->text().trimmed(), name_->text().trimmed(), password_->text().trimmed()};
}

// The checks run from the top box down and stop at the first failure; the dialog then stays open,
// because QDialog::accept() is reached only after they have all passed.
void FirstRunDialog::accept()
{
    const db::FirstOperator v = values();
    auto refuse = [this](const QString& text, QLineEdit* box) {
        msgbox::warning(this, kTitle, text);
        box->setFocus();
    };
    if (v.number.isEmpty())
        return refuse(QStringLiteral("请输入管理员编号！"), number_);
    if (v.name.isEmpty())
        return refuse(QStringLiteral("请输入管理员姓名！"), name_);
    if (v.password.isEmpty())
        return refuse(QStringLiteral("请输入密码！"), password_);
    // The repeat is trimmed like the first entry, or a stray blank at either end would count as a
    // mismatch. Only the repeat is cleared; the first entry stays.
    if (v.password != repeat_->text().trimmed()) {
        repeat_->clear();
        return refuse(QStringLiteral("两次输入的密码不一致，请重新输入！"), repeat_);
    }
    QDialog::accept();
}

std::optional<db::FirstOperator> askFirstOperator()
{
    // No parent: at the first start this runs before the main window exists. The boxes can still
    // be read after exec(), because closing only hides the dialog.
    FirstRunDialog d;
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.values();
}

} // namespace app

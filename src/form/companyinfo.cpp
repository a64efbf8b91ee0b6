/*
 * Lets the user edit the single row of one table in a form generated from that table's definition.
 * The constructor makes a box for each field and calls load() to fill them; save() collects the
 * texts, asks for confirmation and writes them in a transaction. Cancelling, or refusing the
 * confirmation, calls load() again, so the stored values replace what was typed. boxes_ runs
 * parallel to the table's fields, and both load() and save() rely on that.
 */
#include "form/companyinfo.h"

#include "database/error.h"
#include "database/store.h"
#include "widgets/msgbox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace form {

namespace {
const QString kTitle = QStringLiteral("本单位信息");
}

CompanyInfo::CompanyInfo(db::Store& store, QWidget* mainWindow)
    : Screen(store, mainWindow, QStringLiteral("设置本单位信息"))
{
    const db::TableDef& table = db::schema::table(db::tables::bdwdy);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(12);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    // boxes_[i] belongs to fields[i]; the order of pushing must stay that of the definition, or
    // values would land in the wrong fields.
    for (const db::FieldDef& f : table.fields) {
        auto* box = new QLineEdit(this);
        box->setObjectName(f.qname());
        // Typing stops at the field's width, so a longer text cannot be entered.
        box->setMaxLength(f.width);
        box->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("中")) * 22);
        auto* label = new QLabel(f.qname(), this);
        label->setBuddy(box);
        form->addRow(label, box);
        boxes_.push_back(box);
    }
    outer->addLayout(form);

    auto makeButton = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(true);
        b->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("保存")) + 40);
        return b;
    };
    save_ = makeButton(QStringLiteral("保存"), "csave");
    cancel_ = makeButton(QStringLiteral("取消"), "ccancel");
    exit_ = makeButton(QStringLiteral("退出"), "cexit");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    buttons->addWidget(exit_);
    outer->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, &CompanyInfo::save);
    connect(cancel_, &QPushButton::clicked, this, &CompanyInfo::cancel);
    connect(exit_, &QPushButton::clicked, this, &QWidget::close);

    // Has to come after the loop above, since it fills only the boxes already in boxes_.
    load();
    centre();
}

void CompanyInfo::load()
{
    // Stays empty both when the table has no row and when reading fails; either way the form shows
    // the values of a newly made row.
    std::optional<db::Row> row;
    try {
        row = store().findFirst(db::tables::bdwdy, db::Condition());
    } catch (const db::Error& e) {
        msgbox::stop(this, QStringLiteral("操作失败！"), e.message());
    }
    const db::Row shown = row ? *row : db::Row(db::schema::table(db::tables::bdwdy));
    for (size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i]->setText(shown.text(shown.table().fields[i].name));
}

void CompanyInfo::save()
{
    // The texts are gathered before the question, because a refusal reloads the boxes and
    // overwrites them.
    db::Row typed(db::schema::table(db::tables::bdwdy));
    for (size_t i = 0; i < boxes_.size(); ++i)
        typed.set(typed.table().fields[i].name, boxes_[i]->text().trimmed());
    if (!msgbox::question(this, kTitle, QStringLiteral("确定要保存吗？"))) {
        load();
        return;
    }
    try {
        // The update and the insert that may replace it belong to one transaction, and an error in
        // either skips the commit and the success message.
        db::Transaction tx(store());
        std::vector<db::Store::Assignment> set;
        for (const db::FieldDef& f : typed.table().fields) {
            db::Value v = typed.value(f.name);
            // An assignment is a function of the existing row; this one ignores the row and
            // returns its own copy of the value, which outlives the loop's v.
            set.push_back({f.name, [v](const db::Row&) { return v; }});
        }
        // The details live in the table's one row; should that row be missing, it is written
        // afresh, so that "数据修改完毕" is never said of details that were not stored.
        if (store().update(db::tables::bdwdy, db::Condition(), set) == 0)
            store().insert(typed);
        tx.commit();
    } catch (const db::Error& e) {
        msgbox::stop(this, QStringLiteral("操作失败！"), e.message());
        return; // the boxes keep what was typed
    }
    msgbox::warning(this, QStringLiteral("操作成功！"), QStringLiteral("数据修改完毕"));
}

void CompanyInfo::cancel()
{
    // Reads the table again instead of keeping an earlier copy, so the boxes show what is stored
    // now.
    load();
    boxes_.front()->setFocus(Qt::OtherFocusReason);
}

} // namespace form

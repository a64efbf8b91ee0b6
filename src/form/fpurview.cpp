/*
 * Shows one operator's level and right flags and writes them back to the rights table. Choosing a
 * name moves cursor_ to that row and fills the boxes; an edit then opens the revert button and
 * shuts the exit button until save or revert has run. save does not rely on the row shown: it
 * looks the name up again and writes inside a transaction, leaving administrators' rows as they
 * are. The check boxes, kFlagNames and the schema's right fields share one order and are matched
 * by index, so they must change together.
 */
#include "form/fpurview.h"

#include "database/error.h"
#include "database/schema.h"
#include "database/store.h"
#include "form/operatorrights.h"
#include "session/session.h"
#include "widgets/msgbox.h"
#include "widgets/tablecombo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace form {

namespace {

const QString kTitle = QStringLiteral("权限管理");
const std::string_view kNameField = "操作员姓名";
const std::string_view kLevelField = "权限级别";

// The login-wide flag each box stands for, in field order.
const char* const kFlagNames[] = {"pckdj", "prkdj", "pckth",   "prkth",   "pkccx",    "pkcpd",   "pckcx",
                                  "prkcx", "pckthcx", "prkthcx", "pckbb", "prkbb",    "pkcbb",   "pspinfo",
                                  "pyginfo", "pkhinfo", "pgysinfo", "pczygl", "pqxgl", "psjbf", "psjhf"};
// This catches a missing or extra name, but not two names in the wrong order.
static_assert(std::size(kFlagNames) == app::kRightCount);

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(true);
    b->setMinimumSize(86, 30);
    return b;
}

} // namespace

FPurview::FPurview(db::Store& store, QWidget* mainWindow)
    : Screen(store, mainWindow, kTitle), cursor_(store, db::tables::purview)
{
    setObjectName(kFormName);
    cursor_.setOrder(kNameField);

    names_ = new widgets::TableComboBox(this);
    names_->setObjectName(QStringLiteral("nameList"));
    // Only chosen from the list, with the arrow keys or the mouse.
    names_->bind(store, db::tables::purview, kNameField, kNameField, false);
    names_->setStepping(false);
    names_->setMinimumWidth(180);
    names_->installEventFilter(this);
    level_ = new QLineEdit(this);
    level_->setObjectName(QStringLiteral("levelBox"));
    // The limit comes from the schema, so the box takes no more characters than the field is wide.
    level_->setMaxLength(db::schema::table(db::tables::purview).field(kLevelField).width);
    level_->setFixedWidth(60);
    auto* nameLabel = new QLabel(QStringLiteral("操作员姓名："), this);
    nameLabel->setBuddy(names_);
    auto* levelLabel = new QLabel(QStringLiteral("权限级别："), this);
    levelLabel->setBuddy(level_);

    auto* top = new QHBoxLayout();
    top->addWidget(nameLabel);
    top->addWidget(names_);
    top->addSpacing(24);
    top->addWidget(levelLabel);
    top->addWidget(level_);
    top->addStretch(1);

    // Seven to a column, in field order down the columns.
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(8);
    const auto& fields = db::schema::rightFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(fields[i].data(), qsizetype(fields[i].size())), this);
        box->setObjectName(QString::fromLatin1(kFlagNames[i]));
        // Index 9, for example, goes to row 9 % 7 = 2 of column 9 / 7 = 1.
        grid->addWidget(box, int(i % 7), int(i / 7));
        flags_.push_back(box);
        // clicked is sent for the user's clicks and not for setChecked, so filling the boxes from
        // a row does not count as an edit.
        connect(box, &QCheckBox::clicked, this, &FPurview::edited);
    }

    save_ = button(QStringLiteral("确 定"), "saveButton", this);
    exit_ = button(QStringLiteral("退 出"), "exitButton", this);
    revert_ = button(QStringLiteral("取 消"), "revertButton", this);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    for (QPushButton* b : {save_, exit_, revert_}) {
        buttons->addWidget(b);
        buttons->addSpacing(10);
    }
    buttons->addStretch(1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 18, 20, 14);
    page->addLayout(top);
    page->addSpacing(14);
    page->addLayout(grid);
    page->addSpacing(16);
    page->addLayout(buttons);

    connect(names_, &widgets::TableComboBox::picked, this, &FPurview::choose);
    // textEdited likewise stays silent on setText, so showing a row or putting the old level back
    // does not come round to levelEdited.
    connect(level_, &QLineEdit::textEdited, this, &FPurview::levelEdited);
    connect(save_, &QPushButton::clicked, this, &FPurview::save);
    connect(revert_, &QPushButton::clicked, this, &FPurview::revert);
    connect(exit_, &QPushButton::clicked, this, &QWidget::close);

    // The opening state is set once, when the window opens: coming back to it from another window
    // keeps what is shown and typed (a reset there would tick every box, and a save of level "4"
    // after it would give the operator every right).
    showNothing();
    revert_->setEnabled(false);
    centre();
    names_->setFocus(Qt::OtherFocusReason);
}

bool FPurview::eventFilter(QObject* watched, QEvent* e)
{
    // The list only chooses, with the arrow keys or the mouse: a letter typed picks nothing (a
    // blank opens it).
    if (watched == names_ && e->type() == QEvent::KeyPress) {
        // Arrow keys carry no text, and Enter or Tab a control character that isPrint refuses, so
        // these go on to the list.
        const QString text = static_cast<QKeyEvent*>(e)->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace())
            return true;
    }
    return Screen::eventFilter(watched, e);
}

void FPurview::setFlagsEnabled(bool on)
{
    flagsEnabled_ = on;
    for (QCheckBox* b : flags_)
        b->setEnabled(on);
}

void FPurview::showNothing()
{
    names_->clearValue();
    level_->clear();
    for (QCheckBox* b : flags_)
        b->setChecked(true);
    setFlagsEnabled(false);
}

// Sets the values alone; whether the flags can be ticked is left to the caller, as choose and
// revert decide it by level.
void FPurview::showRow(const db::Row& row)
{
    level_->setText(row.text(kLevelField));
    const auto& fields = db::schema::rightFields();
    for (size_t i = 0; i < fields.size(); ++i)
        flags_[i]->setChecked(row.logical(fields[i]));
}

void FPurview::choose(const db::Row& row)
{
    try {
        // When the cursor cannot reach the row, the boxes keep what they showed.
        if (!cursor_.goTo(row.rowid()))
            return;
    } catch (const db::Error& e) {
        msgbox::stop(this, kTitle, e.message());
        return;
    }
    const db::Row& current = cursor_.current();
    showRow(current);
    // Levels 1 to 3 lock the flags and 4 opens them; with another text they stay as they were.
    const QString level = current.text(kLevelField).trimmed();
    if (level == u"1" || level == u"2" || level == u"3") {
        msgbox::warning(this, kTitle, QStringLiteral("权限不可修改"));
        setFlagsEnabled(false);
    } else if (level == u"4") {
        setFlagsEnabled(true);
    }
}

void FPurview::edited()
{
    revert_->setEnabled(true);
    exit_->setEnabled(false);
}

void FPurview::levelEdited(const QString& text)
{
    // Comes first, so that even a level refused below counts as an edit and can be reverted.
    edited();
    const int level = app::levelFromText(text);
    if (level == 1) {
        setFlagsEnabled(false);
        msgbox::warning(this, kTitle, QStringLiteral("级别1为系统管理员，不能有多个，请重新输入！"));
    } else if (level == 2 || level == 3) {
        // The boxes are locked but keep their ticks, which save ignores for these levels.
        setFlagsEnabled(false);
    } else if (level == 4) {
        setFlagsEnabled(true);
    } else if (level > 4) {
        msgbox::warning(this, QStringLiteral("操作失败！"), QStringLiteral("级别不能大于4，请重新输入"));
        // With "4" stored, typing "5" brings back "4"; the flags stay locked or open as they were.
        level_->setText(cursor_.current().text(kLevelField));
        level_->setFocus(Qt::OtherFocusReason);
    }
}

void FPurview::save()
{
    const QString name = names_->value().trimmed();
    const QString level = level_->text().trimmed();
    // The ticks count for level "4" alone. Level "2" is written with the flags fixedBy gives,
    // whatever the boxes show, and a level it has none for leaves flags empty, which is refused
    // below.
    rights::Flags ticked{};
    for (size_t i = 0; i < flags_.size(); ++i)
        ticked[i] = flags_[i]->isChecked();
    // Only levels whose flags are known are written; saying that all is saved when nothing is
    // would leave the user believing in rights that were never given.
    std::optional<rights::Flags> flags = level == u"4" ? std::optional<rights::Flags>(ticked) : rights::fixedBy(level);
    try {
        std::vector<db::Row> rows;
        bool administrator = false;
        if (!name.isEmpty() && names_->currentIndex() >= 0) {
            // A name may match several rows. Those that are not administrators are gathered, and
            // one is enough to go on.
            for (db::Row& r : store().rows(db::tables::purview, db::Condition::exact(kNameField, name))) {
                if (rights::isAdministrator(r))
                    administrator = true;
                else
                    rows.push_back(std::move(r));
            }
        }
        // The operator is checked before the level, so with both missing the user is told of the
        // operator first.
        if (rows.empty()) {
            msgbox::warning(this, kTitle, administrator ? QStringLiteral("系统管理员的权限不可修改，数据没有保存。")
                                                        : QStringLiteral("请先选择操作员，数据没有保存。"));
            return;
        }
        if (!flags) {
            msgbox::warning(this, kTitle, QStringLiteral("权限级别只能是2、3或4，数据没有保存。"));
            return;
        }
        // Asked before the transaction begins, so none is held open while the box waits.
        if (!msgbox::question(this, kTitle, QStringLiteral("确定要保存吗？")))
            return;
        {
            // Written as the operators stand now, and only their level and rights: another desk
            // may have changed a password or removed the operator while the question stood.
            db::Transaction tx(store());
            const auto& fields = db::schema::rightFields();
            int written = 0;
            std::vector<db::Store::Assignment> set;
            // An administrator's row gets its own level back, which leaves it unchanged. The other
            // rows are counted here and not in the flag functions, so written counts rows rather
            // than fields.
            set.push_back({kLevelField, [&](const db::Row& r) {
                               if (rights::isAdministrator(r))
                                   return r.value(kLevelField);
                               ++written;
                               return db::Value(level);
                           }});
            // After the level: an administrator's row still says "1", every other the level given.
            for (size_t i = 0; i < fields.size(); ++i)
                set.push_back({fields[i], [&, i](const db::Row& r) { return rights::isAdministrator(r) ? r.value(fields[i]) : db::Value((*flags)[i]); }});
            store().update(db::tables::purview, db::Condition::exact(kNameField, name), set);
            // The operator was removed, or made an administrator, after the first lookup;
            // returning here skips the commit.
            if (written == 0) {
                msgbox::warning(this, kTitle, QStringLiteral("请先选择操作员，数据没有保存。"));
                return;
            }
            tx.commit();
        }
        // Shown outside the block, so the transaction object is gone before the box waits.
        msgbox::warning(this, QStringLiteral("操作成功！"), QStringLiteral("数据保存完毕"));
        // The operator of that name is current again, the first of them in name order.
        if (cursor_.seek(name)) {
            names_->setCurrentIndex(names_->findText(cursor_.current().text(kNameField)));
            // Brings the ticks in line with what was stored: after a save at level "2" the boxes
            // show its fixed flags.
            showRow(cursor_.current());
        }
    } catch (const db::Error& e) {
        // Returning here leaves revert open and exit shut, so the edits still stand as unsaved.
        msgbox::stop(this, kTitle, e.message());
        return;
    }
    revert_->setEnabled(false);
    exit_->setEnabled(true);
}

void FPurview::revert()
{
    try {
        // The row is read afresh, so changes made elsewhere show up too. With no operator chosen,
        // or the row gone, the window goes back to its opening state.
        if (cursor_.onRow() && cursor_.refresh()) {
            showRow(cursor_.current());
            // The same rule as in choose, but without the warning box.
            const QString level = cursor_.current().text(kLevelField).trimmed();
            if (level == u"1" || level == u"2" || level == u"3")
                setFlagsEnabled(false);
            else if (level == u"4")
                setFlagsEnabled(true);
        } else {
            showNothing();
        }
    } catch (const db::Error& e) {
        msgbox::stop(this, kTitle, e.message());
    }
    // Reached after a failure as well, unlike in save, so the exit button opens again even when
    // the row could not be read.
    revert_->setEnabled(false);
    exit_->setEnabled(true);
}

} // namespace form

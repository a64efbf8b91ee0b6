/*
 * Runs an enquiry over one register: the ticked conditions are checked against the profile, joined
 * into one db::Condition and selected into result_, which fills the list page. The detail page is
 * separate: showCurrent() draws the current line of whatever selection nav_ holds, which is
 * register_ at opening and may become resultSelection_ after a search that finds lines. Since
 * resultSelection_ refers to the member result_, each new search renews both at once. The profile
 * decides the refusals, the order and the selection, so the code here branches on its fields and
 * not on a particular screen.
 */
#include "form/registerquery.h"

#include "database/error.h"
#include "database/store.h"
#include "form/querypages.h"
#include "widgets/dateedit.h"
#include "widgets/grid.h"
#include "widgets/msgbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace form {

namespace {

const QString kFailed = QStringLiteral("操作失败！");
const QString kInfo = QStringLiteral("信息窗口");

} // namespace

// build() comes first because everything after it uses the widgets it creates. A database error
// while opening is shown and the constructor goes on, so the screen still appears with its
// controls set up.
RegisterQuery::RegisterQuery(db::Store& store, QWidget* mainWindow, const RegisterQueryProfile& profile)
    : Screen(store, mainWindow, profile.caption), profile_(profile), register_(store, profile.table)
{
    build();
    // Opening: the register's first stored line, the register itself on the list page, both boxes
    // clear and what they govern disabled.
    nav_->setSelection(&register_);
    nav_->setListShowsSelection(true);
    try {
        register_.first();
        grid_->rows()->showTable(this->store(), profile_.table);
        // The ticket numbers a search tests are read while the user writes the condition.
        this->store().prepareSearches(profile_.table);
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
    // Both check boxes start clear and toggled() fires only on a change, so conditionTicked() and
    // datesTicked() have not run yet; their "off" state is set by hand here.
    for (QWidget* w : std::initializer_list<QWidget*>{column_, operator_, text_, start_, end_})
        w->setEnabled(false);
    nav_->enableAll();
    showCurrent();
    centre();
}

// The larger of the two is taken in each direction: a base hint of 700 by 600 becomes 900 by 600.
QSize RegisterQuery::sizeHint() const
{
    return Screen::sizeHint().expandedTo(QSize(900, 500));
}

// The order of creation matters: QueryNavigation is given the pages and the grid, so
// buildQueryPages() runs before it, and "退出" takes its width from a navigation button, so it comes
// after both.
void RegisterQuery::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);

    // The two conditions, each behind its check box.
    auto* conditions = new QGridLayout;
    conditions->setHorizontalSpacing(8);
    conditions->setVerticalSpacing(6);
    byCondition_ = new QCheckBox(QStringLiteral("请选择查询条件："), this);
    byCondition_->setObjectName(QStringLiteral("conditionCheck"));
    column_ = new QComboBox(this);
    column_->setObjectName(QStringLiteral("searchColumn"));
    column_->setAccessibleName(QStringLiteral("查询项目"));
    column_->addItems(profile_.searchColumns);
    column_->setCurrentIndex(0);
    operator_ = new QComboBox(this);
    operator_->setObjectName(QStringLiteral("searchOperator"));
    operator_->setAccessibleName(QStringLiteral("比较方式"));
    operator_->addItems(columnOperators());
    // Filling an empty combo box selects its first item by itself. Going back to -1 leaves
    // currentText() empty, which is how lacks() sees that no operator has been chosen.
    operator_->setCurrentIndex(-1);
    operator_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("like")) + 48);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("searchText"));
    text_->setAccessibleName(QStringLiteral("查询内容"));

    byDate_ = new QCheckBox(QStringLiteral("按日期查询"), this);
    byDate_->setObjectName(QStringLiteral("dateCheck"));
    start_ = new widgets::DateEdit(this);
    start_->setObjectName(QStringLiteral("startDate"));
    end_ = new widgets::DateEdit(this);
    end_->setObjectName(QStringLiteral("endDate"));
    auto* startLabel = new QLabel(QStringLiteral("请输入起始日期："), this);
    startLabel->setBuddy(start_);
    auto* endLabel = new QLabel(QStringLiteral("请输入结束日期："), this);
    endLabel->setBuddy(end_);
    const int dateWidth = fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 24;
    start_->setFixedWidth(dateWidth);
    end_->setFixedWidth(dateWidth);

    search_ = new QPushButton(QStringLiteral("查询"), this);
    search_->setObjectName(QStringLiteral("searchButton"));
    search_->setAutoDefault(true);
    search_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("最后一个")) + 28);

    conditions->addWidget(byCondition_, 0, 0);
    auto* conditionRow = new QHBoxLayout;
    conditionRow->addWidget(column_);
    conditionRow->addWidget(operator_);
    conditionRow->addWidget(text_, 1);
    conditions->addLayout(conditionRow, 0, 1);
    conditions->addWidget(byDate_, 1, 0);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(startLabel);
    dateRow->addWidget(start_);
    dateRow->addSpacing(16);
    dateRow->addWidget(endLabel);
    dateRow->addWidget(end_);
    dateRow->addStretch(1);
    conditions->addLayout(dateRow, 1, 1);
    // Row 0, column 2, two rows high: the one button stands beside both conditions, as it serves
    // either or both.
    conditions->addWidget(search_, 0, 2, 2, 1, Qt::AlignVCenter);
    conditions->setColumnStretch(1, 1);
    outer->addLayout(conditions);

    const db::TableDef& t = db::schema::table(profile_.table);
    const QueryPages p = buildQueryPages(this, t, profile_.boxes, profile_.detailPage, profile_.listPage);
    pages_ = p.pages;
    boxes_ = p.boxes;
    grid_ = p.grid;
    outer->addWidget(pages_, 1);

    nav_ = new QueryNavigation(this, pages_, grid_);
    exit_ = new QPushButton(QStringLiteral("退出"), this);
    exit_->setObjectName(QStringLiteral("cexit"));
    exit_->setAutoDefault(true);
    exit_->setMinimumWidth(nav_->firstButton()->minimumWidth());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(nav_->buttons());
    buttons->addSpacing(12);
    buttons->addWidget(exit_);
    outer->addLayout(buttons);

    // Tab order: the conditions as they read, "查询", the pages, the buttons.
    QWidget* order[] = {byCondition_, column_, operator_, text_, byDate_, start_, end_, search_, pages_};
    // Links each neighbouring pair, so nine widgets give eight links, from the condition box to
    // the column list and so on up to "查询" and the pages.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(byCondition_, &QCheckBox::toggled, this, &RegisterQuery::conditionTicked);
    connect(byDate_, &QCheckBox::toggled, this, &RegisterQuery::datesTicked);
    connect(nav_, &QueryNavigation::currentChanged, this, &RegisterQuery::showCurrent);
    // search() lets database errors through and they end here, because an exception must not leave
    // a slot into Qt's event loop. If the select itself fails, result_ and the list keep the
    // previous result.
    connect(search_, &QPushButton::clicked, this, [this] {
        try {
            search();
        } catch (const db::Error& e) {
            msgbox::stop(this, kFailed, e.message());
        }
    });
    connect(exit_, &QPushButton::clicked, this, &QWidget::close);
}

QWidget* RegisterQuery::widgetOf(Focus f) const
{
    switch (f) {
    case Focus::ConditionBox: return byCondition_;
    case Focus::ColumnList: return column_;
    case Focus::OperatorList: return operator_;
    case Focus::SearchText: return text_;
    case Focus::StartDate: return start_;
    case Focus::EndDate: return end_;
    }
    return byCondition_;
}

// The boxes are enabled before the focus moves, since Qt gives no focus to a disabled widget.
// Unticking goes on to the date check box and leaves the typed condition in place; search()
// ignores it while the box is clear.
void RegisterQuery::conditionTicked(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{column_, operator_, text_})
        w->setEnabled(on);
    (on ? widgetOf(profile_.conditionTickFocus) : byDate_)->setFocus(Qt::OtherFocusReason);
}

void RegisterQuery::datesTicked(bool on)
{
    start_->setEnabled(on);
    end_->setEnabled(on);
    if (on)
        start_->setFocus(Qt::OtherFocusReason);
}

// Catches its own errors, because it also runs as a slot of nav_ and from the constructor. A
// failed read here therefore does not stop search(), which goes on to set the buttons.
void RegisterQuery::showCurrent()
{
    try {
        boxes_->show(nav_->selection() ? nav_->selection()->current() : db::Row());
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
}

// Blanks count as no text: "  " is missing just as "" is. A date typed only in part is not empty,
// so it passes here and is caught later in search().
bool RegisterQuery::lacks(Missing m) const
{
    const bool noOperator = operator_->currentText().isEmpty();
    const bool noText = text_->text().trimmed().isEmpty();
    switch (m) {
    case Missing::Always: return true;
    case Missing::Operator: return noOperator;
    case Missing::Text: return noText;
    case Missing::OperatorOrText: return noOperator || noText;
    case Missing::Start: return start_->isEmptyDate();
    case Missing::End: return end_->isEmptyDate();
    case Missing::StartOrEnd: return start_->isEmptyDate() || end_->isEmptyDate();
    }
    return false;
}

// The two ticks choose one list and its first failing check wins, so the order in the profile
// decides the message: with Operator before Text and both missing, only the operator is reported.
// An empty list refuses nothing. The pointer leads into profile_, which lives as long as the
// screen.
const RegisterQueryProfile::Check* RegisterQuery::refusal() const
{
    const RegisterQueryProfile::Checks& c = profile_.checks;
    const bool condition = byCondition_->isChecked(), dates = byDate_->isChecked();
    const std::vector<RegisterQueryProfile::Check>& mode = condition && dates ? c.both
                                                           : condition        ? c.conditionOnly
                                                           : dates            ? c.datesOnly
                                                                              : c.neither;
    for (const RegisterQueryProfile::Check& check : mode)
        if (lacks(check.missing))
            return &check;
    return nullptr;
}

void RegisterQuery::search()
{
    // When the profile keeps the flag, a refused search must leave it alone, so clearing waits
    // until all checks have passed.
    if (!profile_.refusalKeepsNoResult)
        nav_->setNoResult(false);
    if (const RegisterQueryProfile::Check* refused = refusal()) {
        msgbox::warning(this, kFailed, refused->message);
        widgetOf(refused->focus)->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool byCondition = byCondition_->isChecked(), byDate = byDate_->isChecked();
    // A date box left holding part of a date (the mouse went to "查询" from it) is neither empty
    // nor a day: refused, never searched as another day.
    if (byDate) {
        // The start is looked at first, so with both dates unfinished only the start is reported.
        // Passing this loop is what allows the two dates to be dereferenced further down.
        for (widgets::DateEdit* box : {start_, end_}) {
            if (box->date())
                continue;
            msgbox::warning(this, kFailed, box == start_ ? QStringLiteral("起始日期不是有效的日期，请重新输入")
                                                         : QStringLiteral("结束日期不是有效的日期，请重新输入"));
            box->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    nav_->setNoResult(false);

    const db::TableDef& t = db::schema::table(profile_.table);
    db::Condition where;
    if (byCondition) {
        // The name is taken from the table definition and not from the converted list text, which
        // is a temporary gone at the end of this statement while the view is still needed.
        const std::string_view field = t.field(column_->currentText().toStdString()).name;
        where = columnTest(profile_.rules, field, operator_->currentText(), text_->text().trimmed());
    }
    if (byDate)
        where = where && db::Condition::dateBetween(profile_.dateField, *start_->date(), *end_->date());
    // Assigned to the same member each time, since resultSelection_ is bound to it; a result held
    // in another object would not reach the buttons.
    result_ = store().select(profile_.table, where,
                             profile_.sortedByTicket ? db::Order::by(profile_.ticketField) : db::Order::stored());
    grid_->rows()->showResult(result_);
    // The list shows the result: it is the active selection itself only where the buttons move
    // through the result.
    nav_->setListShowsSelection(onResult());

    // The buttons are locked and the flag set before the message appears, so the screen behind it
    // already shows the outcome. With both boxes ticked the message is the one for the condition.
    if (result_.isEmpty()) {
        nav_->disableAll();
        nav_->setNoResult(true);
        // Once on the result, the detail page shows its (no) current line; before, it keeps the
        // register line it shows.
        if (onResult())
            showCurrent();
        msgbox::warning(this, kInfo, byCondition ? profile_.notFound : profile_.nothingInRange);
        return;
    }
    // From here on onResult() is true. The call further up still saw the register during the first
    // successful search, so the list setting is repeated after the switch.
    if (profile_.selection == RegisterQueryProfile::Selection::ResultSet) {
        nav_->setSelection(&resultSelection_);
        nav_->setListShowsSelection(true);
        result_.first();
    } else {
        // The register in ticket-number order, from the first stored line of the first ticket
        // found (which need not be a line that was found).
        db::Cursor& c = register_.cursor();
        // The order is set before the seek because the ticket number is looked up in that order.
        // nav_ is not given a new selection: in this mode it has held register_ since opening, and
        // only the cursor moves.
        c.setOrder(profile_.ticketField);
        c.seek(result_.rowAt(0).text(profile_.ticketField));
    }
    showCurrent();
    // An earlier empty search may have disabled the buttons, so they are enabled before one of
    // them is given the focus.
    nav_->enableAll();
    nav_->focusFirst();
}

} // namespace form

/*
 * Runs the maintenance screen of one table as a RecordProfile describes it: searching, stepping in
 * code order, adding, changing and deleting. cursor_ holds the current row, boxes_ show and edit
 * it, and result_ keeps the last search for the grid. A handler moves the cursor or writes to the
 * store, has showCurrent copy the row into the boxes where needed, and sets the buttons through a
 * state method such as browsing or addingState. Button clicks pass through wire, which turns a
 * db::Error into a message. noResult_ and activeIsEmptyResult_ both record a search without rows,
 * but add and remove clear the second alone.
 */
#include "form/recordscreen.h"

#include "database/error.h"
#include "database/mastercode.h"
#include "database/store.h"
#include "form/listexport.h"
#include "widgets/dateedit.h"
#include "widgets/grid.h"
#include "widgets/msgbox.h"
#include "widgets/numberedit.h"
#include "widgets/scanwatch.h"
#include "session/setting.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace form {

namespace {

const QString kFailed = QStringLiteral("操作失败！");
const QString kDone = QStringLiteral("操作成功！");
const QString kInfo = QStringLiteral("信息窗口");
const QString kManage = QStringLiteral("管理窗口");

// Moves the focus on to `target` when PageDown is pressed in a box.
class PageDownTo : public QObject {
public:
    // The box is the parent, so the filter goes when the box does and the caller need not keep the
    // pointer. The target has to live as long as the box.
    PageDownTo(QWidget* box, QWidget* target) : QObject(box), target_(target) { box->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_PageDown) {
            target_->setFocus(Qt::TabFocusReason);
            // The key is used up here; otherwise the box would handle PageDown as well.
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget* target_;
};

} // namespace

// widget is set for each box, and line for each but a memo. number and date point to the same
// object as line, so code that picks by kind must test memo, number and date before it falls back
// on line.
struct RecordScreen::BoxWidget {
    const db::FieldDef* field = nullptr;
    QWidget* widget = nullptr;
    QLineEdit* line = nullptr; // text boxes, numbers and dates are line edits too
    widgets::NumberEdit* number = nullptr;
    widgets::DateEdit* date = nullptr;
    QPlainTextEdit* memo = nullptr;
};

// The base class is initialised first, so Screen reads the caption before the profile is moved
// from. cursor_ reads profile_.table, which requires profile_ to be declared ahead of cursor_ in
// the class.
RecordScreen::RecordScreen(db::Store& store, QWidget* mainWindow, RecordProfile profile)
    : Screen(store, mainWindow, profile.caption), profile_(std::move(profile)), cursor_(store, profile_.table)
{
    // The order must be set before first() is called, since it decides which row is the first.
    cursor_.setOrder(profile_.codeField);
    buildControls();

    // Opening: the first row in code order, boxes locked, the whole table on the list page.
    try {
        // If this fails the message is shown and the constructor goes on, so the screen still
        // opens with its buttons in a usable state.
        cursor_.first();
        grid_->rows()->showTable(this->store(), profile_.table);
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
    showCurrent();
    setEditing(false);
    browsing();
    first_->setEnabled(true); // enabled at opening whatever the screen's rule for it
    centre();
}

RecordScreen::~RecordScreen() = default;

// expandedTo takes the larger value of each dimension: a hint of 1000 by 400 becomes 1000 by 470.
QSize RecordScreen::sizeHint() const
{
    // Room for a dozen lines on the list page.
    return Screen::sizeHint().expandedTo(QSize(900, 470));
}

// ---------------------------------------------------------------------------------------------
// Controls

QPushButton* RecordScreen::makeButton(const QString& text, const char* name)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(true); // Enter on a focused button presses it
    // Measured on the longest caption in use, so the buttons come out equally wide whatever their
    // text.
    b->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("最后一个")) + 28);
    return b;
}

// The order of the parts counts. buildDetailPage hands save_ to PageDownTo, the tab order walks
// the finished boxes_, and the connections at the end need pages_ and grid_.
void RecordScreen::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);

    // The search controls.
    auto* searchRow = new QHBoxLayout;
    auto* prompt = new QLabel(QStringLiteral("请输入查询条件："), this);
    column_ = new QComboBox(this);
    column_->setObjectName(QStringLiteral("searchColumn"));
    column_->addItems(profile_.searchColumns);
    column_->setCurrentIndex(0);
    prompt->setBuddy(column_);
    operator_ = new QComboBox(this);
    operator_->setObjectName(QStringLiteral("searchOperator"));
    operator_->setAccessibleName(QStringLiteral("比较方式"));
    operator_->addItems({QStringLiteral("like"), QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<")});
    // No operator is chosen at first, so a search before the user picks one ends in the warning
    // about an empty condition.
    operator_->setCurrentIndex(-1);
    operator_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("like")) + 48);
    searchText_ = new QLineEdit(this);
    searchText_->setObjectName(QStringLiteral("searchText"));
    searchText_->setAccessibleName(QStringLiteral("查询内容"));
    searchButton_ = makeButton(QStringLiteral("查询"), "searchButton");
    // Enter in the text moves to the button without searching; a second Enter then presses it,
    // because makeButton sets autoDefault.
    connect(searchText_, &QLineEdit::returnPressed, searchButton_, [this] { searchButton_->setFocus(Qt::OtherFocusReason); });
    if (!profile_.scanFields.empty()) {
        // A scan ends in Enter too: it searches at once, and the search's own focus rule stands.
        auto* scan = new widgets::ScanWatch(searchText_, widgets::ScanWatch::Enter::Swallowed);
        connect(scan, &widgets::ScanWatch::scanned, this, &RecordScreen::scanned);
    }
    searchRow->addWidget(prompt);
    searchRow->addWidget(column_);
    searchRow->addWidget(operator_);
    searchRow->addWidget(searchText_, 1);
    searchRow->addWidget(searchButton_);
    outer->addLayout(searchRow);

    // The page frame.
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("detailPage"));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("listPage"));
    pages_->addTab(detail, profile_.detailPage);
    pages_->addTab(list, profile_.listPage);
    outer->addWidget(pages_, 1);

    // The buttons, created before the boxes are wired so that the boxes can lead to "保存".
    add_ = makeButton(QStringLiteral("添加"), "cadd");
    save_ = makeButton(QStringLiteral("保存"), "csave");
    cancel_ = makeButton(QStringLiteral("取消"), "ccancel");
    modify_ = makeButton(QStringLiteral("修改"), "cmodify");
    delete_ = makeButton(QStringLiteral("删除"), "cdel");
    exit_ = makeButton(QStringLiteral("退出"), "cexit");
    first_ = makeButton(QStringLiteral("第一个"), "firstButton");
    previous_ = makeButton(QStringLiteral("上一个"), "previousButton");
    next_ = makeButton(QStringLiteral("下一个"), "nextButton");
    last_ = makeButton(QStringLiteral("最后一个"), "lastButton");

    buildDetailPage(detail);

    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(6, 6, 6, 6);
    grid_ = new widgets::Grid(list);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setAccessibleName(profile_.listPage);
    offerExport(grid_);
    listLayout->addWidget(grid_);

    auto* editGroup = new QGroupBox(this);
    editGroup->setObjectName(QStringLiteral("editButtons"));
    auto* editRow = new QHBoxLayout(editGroup);
    editRow->setContentsMargins(8, 6, 8, 6);
    for (QPushButton* b : {add_, save_, cancel_, modify_, delete_, exit_})
        editRow->addWidget(b);
    auto* navGroup = new QGroupBox(this);
    navGroup->setObjectName(QStringLiteral("navigationButtons"));
    auto* navRow = new QHBoxLayout(navGroup);
    navRow->setContentsMargins(8, 6, 8, 6);
    for (QPushButton* b : {first_, previous_, next_, last_})
        navRow->addWidget(b);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(editGroup);
    buttons->addStretch(1);
    buttons->addWidget(navGroup);
    outer->addLayout(buttons);

    // Tab order: the search controls, the boxes, the buttons.
    std::vector<QWidget*> order{column_, operator_, searchText_, searchButton_};
    for (auto& b : boxes_)
        order.push_back(b.widget);
    for (QPushButton* b : {add_, save_, cancel_, modify_, delete_, exit_, first_, previous_, next_, last_})
        order.push_back(b);
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Takes save_ out of its place behind add_ and puts it right after the last box: box, save,
    // add, cancel. Enter in a line box follows the same chain through focusNextChild.
    if (profile_.lastBoxLeadsToSave && !boxes_.empty())
        setTabOrder(boxes_.back().widget, save_);

    // Handlers. A failure of the store is shown on the spot and the handler stops.
    auto wire = [this](QPushButton* b, void (RecordScreen::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (const db::Error& e) {
                msgbox::stop(this, kFailed, e.message());
            }
        });
    };
    wire(searchButton_, &RecordScreen::search);
    wire(first_, &RecordScreen::first);
    wire(previous_, &RecordScreen::previous);
    wire(next_, &RecordScreen::next);
    wire(last_, &RecordScreen::last);
    wire(add_, &RecordScreen::add);
    wire(modify_, &RecordScreen::modify);
    wire(save_, &RecordScreen::save);
    wire(cancel_, &RecordScreen::cancel);
    wire(delete_, &RecordScreen::remove);
    wire(exit_, &RecordScreen::exit);
    // Connected this late on purpose of order: adding the first tab already emits currentChanged,
    // and pageChanged would then reach buttons that do not exist yet.
    connect(pages_, &QTabWidget::currentChanged, this, &RecordScreen::pageChanged);
    // The connection is to the selection model the grid has now. Giving the grid another model
    // later would replace the selection model, and this handler would no longer be called. An
    // invalid index is passed on as -1, which gridRowChanged ignores.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { gridRowChanged(current.isValid() ? current.row() : -1); });
}

void RecordScreen::buildDetailPage(QWidget* page)
{
    const db::TableDef& table = db::schema::table(profile_.table);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("中")) * profile_.labelChars + 6;

    int row = 0, col = 0; // two label/box pairs a line; a wide box takes a line of its own
    // The first entry has to be the code column, and not a multi-line one: setEditing keeps box 0
    // locked, add writes the new code to its line, and remove reads the code to delete from there.
    for (const RecordProfile::Box& wanted : profile_.boxes) {
        BoxWidget b;
        b.field = &table.field(wanted.column);
        const QString name = b.field->qname();
        if (wanted.multiLine) {
            b.memo = new QPlainTextEdit(page);
            b.memo->setTabChangesFocus(true);
            b.memo->setFixedHeight(fontMetrics().lineSpacing() * 4 + 12);
            // Copied out because the handler below outlives both b and this pass of the loop.
            const int width = b.field->width;
            QPlainTextEdit* memo = b.memo;
            // A remark longer than its field is refused as it is typed, not cut when stored: the
            // key or the paste that would make it longer is undone, and the text that stood
            // before comes back whole (its end is never cut away out of sight).
            auto accepted = std::make_shared<QString>();
            connect(memo, &QPlainTextEdit::textChanged, memo, [memo, width, accepted] {
                const QString t = memo->toPlainText();
                if (db::text::length(t) <= width) {
                    *accepted = t;
                    return;
                }
                // The cursor goes back by as much as the text grew. With 10 characters accepted
                // and one typed at position 4, the cursor stands at 5 and the size is 11, so at is
                // 5 - (11 - 10) = 4. The clamp keeps the result inside the restored text.
                const qsizetype at = memo->textCursor().position() - (t.size() - accepted->size());
                // This emits textChanged again from within the handler. The nested run finds the
                // accepted text, which fits, and returns at once, so there is no loop.
                memo->setPlainText(*accepted);
                QTextCursor cursor = memo->textCursor();
                cursor.setPosition(int(std::clamp<qsizetype>(at, 0, accepted->size())));
                memo->setTextCursor(cursor);
                app::Settings::instance().bell();
            });
            b.widget = b.memo;
        } else if (b.field->kind == db::Kind::Number) {
            b.number = new widgets::NumberEdit(page);
            b.line = b.number;
        } else if (b.field->kind == db::Kind::Date) {
            b.date = new widgets::DateEdit(page);
            b.line = b.date;
        } else {
            b.line = new QLineEdit(page);
            b.line->setMaxLength(b.field->width);
        }
        if (b.line) {
            b.widget = b.line;
            // Enter moves on to the next box, as Tab does (from the last box to "保存" where the
            // screen leads there).
            QLineEdit* line = b.line;
            // focusNextChild steps on from wherever the focus is. Without the test, a box whose
            // focus had already been moved by another receiver of the signal would cause a second
            // step and skip a box.
            connect(line, &QLineEdit::returnPressed, this, [this, line] {
                if (line->hasFocus())
                    focusNextChild();
            });
        }
        b.widget->setObjectName(name);
        auto* label = new QLabel(name, page);
        label->setBuddy(b.widget);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(labelWidth);

        const bool wide = wanted.wide || wanted.multiLine;
        // A wide box cannot share a line. For narrow, wide, narrow the places are row 0 left, row
        // 1 across columns 1 to 3, and row 2 left; the right half of row 0 stays empty.
        if (wide && col != 0) {
            ++row;
            col = 0;
        }
        grid->addWidget(label, row, col, wide ? Qt::AlignRight | Qt::AlignTop : Qt::Alignment());
        if (wide) {
            grid->addWidget(b.widget, row, 1, 1, 3);
            ++row;
        } else {
            if (b.number || b.date) {
                b.widget->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 14 + 16);
                grid->addWidget(b.widget, row, col + 1, Qt::AlignLeft);
            } else {
                grid->addWidget(b.widget, row, col + 1);
            }
            col += 2;
            if (col == 4) {
                col = 0;
                ++row;
            }
        }
        boxes_.push_back(b);
    }
    if (col != 0)
        ++row;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);

    // The object is not kept in a member, as the box owns it. save_ must exist by now, which is
    // why buildControls makes the buttons first.
    if (profile_.pageDownInLastBoxLeadsToSave && !boxes_.empty())
        new PageDownTo(boxes_.back().widget, save_);
}

// ---------------------------------------------------------------------------------------------
// The current row and the boxes

void RecordScreen::showCurrent()
{
    try {
        if (cursor_.onRow())
            cursor_.refresh(); // what is stored now, not what was read when the row was reached
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
    // Taken after the refresh, so that the boxes get the values just read.
    const db::Row& r = cursor_.current();
    for (BoxWidget& b : boxes_) {
        const int i = r.table().indexOf(b.field->name);
        if (b.memo)
            b.memo->setPlainText(r.text(b.field->name));
        else if (b.number)
            b.number->setValue(r.number(b.field->name));
        else if (b.date)
            b.date->setDate(r.date(b.field->name));
        else
            b.line->setText(widgets::LazyTableModel::display(r, i));
    }
}

// Empties the values and leaves the locks as they are. A number box goes to the default Fixed2 and
// a date box to the null date. The code box is emptied too, so add has to write the new code after
// this call.
void RecordScreen::clearBoxes()
{
    for (BoxWidget& b : boxes_) {
        if (b.memo)
            b.memo->clear();
        else if (b.number)
            b.number->setValue(db::Fixed2());
        else if (b.date)
            b.date->setDate(QDate());
        else
            b.line->clear();
    }
}

// Switches the boxes between showing and taking input, and records which in editing_. The buttons
// are separate: callers pair this with browsing, addingState or modifyingState.
void RecordScreen::setEditing(bool on)
{
    editing_ = on;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const bool locked = i == 0 || !on; // the code never takes input
        BoxWidget& b = boxes_[i];
        if (b.memo)
            b.memo->setReadOnly(locked);
        else
            b.line->setReadOnly(locked);
        // A locked box is shaded, so that it is plain at a glance which boxes take input.
        QPalette pal = b.widget->palette();
        // The open colour comes from the application's palette, because the box's own palette may
        // still hold the grey of an earlier lock.
        pal.setColor(QPalette::Base, locked ? QColor(0xf3, 0xf3, 0xf1) : QApplication::palette(b.widget).color(QPalette::Base));
        b.widget->setPalette(pal);
    }
}

// Builds a new row from the boxes, with spaces trimmed off both ends of the texts. date() is empty
// for a date that does not exist; save refuses such a date before it calls this, so there value_or
// does not turn a mistyped date into a null one.
db::Row RecordScreen::readBoxes() const
{
    db::Row r(db::schema::table(profile_.table));
    for (const BoxWidget& b : boxes_) {
        if (b.memo)
            r.set(b.field->name, b.memo->toPlainText().trimmed());
        else if (b.number)
            r.set(b.field->name, b.number->value());
        else if (b.date)
            r.set(b.field->name, b.date->date().value_or(QDate()));
        else
            r.set(b.field->name, b.line->text().trimmed());
    }
    return r;
}

// True after a search without rows, and also when the table itself holds none. The flag is tested
// first, which spares the query. The query can throw db::Error, which reaches the handler in wire.
bool RecordScreen::activeSelectionEmpty()
{
    return activeIsEmptyResult_ || !store().findFirst(profile_.table, db::Condition());
}

// ---------------------------------------------------------------------------------------------
// Button states

void RecordScreen::setNavigation(bool firstPrev, bool nextLast)
{
    first_->setEnabled(firstPrev);
    previous_->setEnabled(firstPrev);
    next_->setEnabled(nextLast);
    last_->setEnabled(nextLast);
}

// With firstEnabledOnlyByNavigation set, first_ is left as it was, not switched off. It then comes
// on through setNavigation(true, ...), once the user has stepped or gone to the last row.
void RecordScreen::enableNavigation()
{
    if (!profile_.firstEnabledOnlyByNavigation)
        first_->setEnabled(true);
    previous_->setEnabled(true);
    next_->setEnabled(true);
    last_->setEnabled(true);
}

// Used when a search has left no rows to act on. Modify and delete stay off until browsing is
// called, for instance on coming back from the list page.
void RecordScreen::lockNavigation()
{
    setNavigation(false, false);
    modify_->setEnabled(false);
    delete_->setEnabled(false);
}

// Sets the buttons for looking at rows but does not lock the boxes. save and cancel call
// setEditing(false) just before it; where the user declines to save, the boxes are left open.
void RecordScreen::browsing()
{
    add_->setEnabled(true);
    save_->setEnabled(false);
    cancel_->setEnabled(false);
    modify_->setEnabled(true);
    delete_->setEnabled(true);
    exit_->setEnabled(true);
    enableNavigation();
    searchButton_->setEnabled(true);
    pages_->setTabEnabled(1, true);
}

// The search button is not touched, so a search can also be run while the list page is in front.
void RecordScreen::listPageState()
{
    for (QPushButton* b : {add_, save_, cancel_, modify_, delete_})
        b->setEnabled(false);
    setNavigation(false, false);
    exit_->setEnabled(true);
}

// The list tab is closed so that the page cannot change during an Add, which would run pageChanged
// and reset the buttons. Switching the search button off also stops scans, since scanned tests it.
void RecordScreen::addingState()
{
    for (QPushButton* b : {add_, modify_, delete_})
        b->setEnabled(false);
    for (QPushButton* b : {save_, cancel_, exit_})
        b->setEnabled(true);
    pages_->setTabEnabled(1, false);
    setNavigation(false, false);
    searchButton_->setEnabled(false);
}

// Unlike addingState, this keeps the navigation buttons on. Stepping to another row fills the
// boxes from that row through showCurrent and leaves them open for input.
void RecordScreen::modifyingState()
{
    for (QPushButton* b : {add_, modify_, delete_})
        b->setEnabled(false);
    for (QPushButton* b : {save_, cancel_, exit_})
        b->setEnabled(true);
    pages_->setTabEnabled(1, false);
    enableNavigation();
    searchButton_->setEnabled(false);
}

// After a search without rows lockNavigation has switched first_ off, so the focus stays where it
// is.
void RecordScreen::focusFirstIfEnabled()
{
    if (first_->isEnabled())
        first_->setFocus(Qt::OtherFocusReason);
}

// Page 1 is the list. Its buttons are set before the refresh, so they are right even if the
// refresh fails.
void RecordScreen::pageChanged(int index)
{
    if (index != 1) {
        browsing();
        return;
    }
    listPageState();
    try {
        grid_->rows()->refresh();
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
}

void RecordScreen::gridRowChanged(int row)
{
    // While the grid shows the table itself, the row picked there is where navigation goes on
    // from. Only a row the user picks on the list page counts: a refresh of the grid that moves
    // its selection while the detail page is in front moves nothing.
    if (row < 0 || !grid_->rows()->showsTable() || pages_->currentIndex() != 1)
        return;
    // Just the cursor moves here. The boxes keep the row they show until something calls
    // showCurrent.
    const db::Row r = grid_->rows()->rowAt(row);
    try {
        if (!r.isNull())
            cursor_.goTo(r); // a row removed since the grid read it: navigation goes on from its place
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
}

// ---------------------------------------------------------------------------------------------
// Search

db::Condition searchCondition(RecordProfile::SearchRules rules, std::string_view field, const QString& op, const QString& text)
{
    const bool prefix = rules == RecordProfile::SearchRules::Prefix;
    if (op == u"like")
        return prefix ? db::Condition::like(field, text) : db::Condition::contains(field, text);
    if (op == u"=")
        return prefix ? db::Condition::plainEqual(field, text) : db::Condition::exact(field, text);
    if (op == u">")
        return prefix ? db::Condition::greater(field, text) : db::Condition::greaterThanStar(field, text);
    // Whatever is not one of the three operators above ends here, so a new entry in the operator
    // list needs a branch of its own or it will search as "<".
    return prefix ? db::Condition::less(field, text) : db::Condition::lessThanStar(field, text);
}

void RecordScreen::search()
{
    // Reset before the condition is checked, so even a search refused for an empty condition ends
    // the no-result state that the navigation methods test.
    noResult_ = false;
    const QString columnName = column_->currentText().trimmed();
    const QString op = operator_->currentText().trimmed();
    const QString text = searchText_->text().trimmed();
    const bool ruleFocus = profile_.searchEndsOnFirst == RecordProfile::FirstButtonFocus::Always;

    if (op.isEmpty() || text.isEmpty()) {
        msgbox::warning(this, kFailed, QStringLiteral("请输入查询条件！"));
        switch (profile_.emptyConditionFocus) {
        case RecordProfile::EmptyConditionFocus::Unmoved: break;
        case RecordProfile::EmptyConditionFocus::OperatorList: operator_->setFocus(Qt::OtherFocusReason); break;
        case RecordProfile::EmptyConditionFocus::TheEmptyBox:
            (op.isEmpty() ? static_cast<QWidget*>(operator_) : searchText_)->setFocus(Qt::OtherFocusReason);
            break;
        }
        // Comes after the switch and so has the last word: where the profile asks for
        // FirstButtonFocus::Always, first_ takes the focus from the box chosen above, provided it
        // is enabled.
        if (ruleFocus)
            focusFirstIfEnabled();
        return;
    }

    const db::TableDef& table = db::schema::table(profile_.table);
    std::string_view field;
    for (const db::FieldDef& f : table.fields)
        if (f.qname() == columnName)
            field = f.name;
    if (field.empty())
        return; // the column list offers only the table's own columns

    const bool prefix = profile_.searchRules == RecordProfile::SearchRules::Prefix;
    // The order matters beyond the list: showSearch puts the cursor on row 0 of the result, so it
    // decides which of several matches is shown on the detail page.
    result_ = store().select(profile_.table, searchCondition(profile_.searchRules, field, op, text),
                             prefix ? db::Order::stored() : db::Order::by(profile_.codeField));
    showSearch();
}

// Called by ScanWatch's signal and not through wire, so it needs a try of its own; an exception
// must not escape into Qt's event handling.
void RecordScreen::scanned(const QString& code)
{
    // A scan while the search cannot be run (during an Add or a Modify) finds nothing.
    if (!searchButton_->isEnabled() || code.isEmpty())
        return;
    // A scan is a search like "查询": a failure of the store is shown and the handler stops.
    try {
        searchScanned(code);
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
}

void RecordScreen::searchScanned(const QString& code)
{
    noResult_ = false;
    // front() needs a non-empty list, which holds because buildControls makes the ScanWatch under
    // that condition. The first field, in profile order, that holds the code exactly is searched.
    // If fields A and B are listed and the code is found in B alone, B is taken; if neither has
    // it, A stands and the result is empty.
    std::string_view field = profile_.scanFields.front();
    for (std::string_view f : profile_.scanFields)
        if (store().findFirst(profile_.table, db::Condition::exact(f, code))) {
            field = f;
            break;
        }
    // The search controls say what was searched.
    column_->setCurrentText(db::schema::table(profile_.table).field(field).qname());
    operator_->setCurrentText(QStringLiteral("="));
    searchText_->setText(code);
    const bool prefix = profile_.searchRules == RecordProfile::SearchRules::Prefix;
    // The comparison is exact under both sets of rules, whereas "=" through the button uses
    // plainEqual under Prefix.
    result_ = store().select(profile_.table, db::Condition::exact(field, code),
                             prefix ? db::Order::stored() : db::Order::by(profile_.codeField));
    showSearch();
}

// Common end of typed and scanned searches; result_ must be filled and noResult_ reset before the
// call. The grid gets the result even when it is empty. In that case the cursor does not move and
// the boxes keep the row they had.
void RecordScreen::showSearch()
{
    const bool ruleFocus = profile_.searchEndsOnFirst == RecordProfile::FirstButtonFocus::Always;
    grid_->rows()->showResult(result_);

    if (result_.isEmpty()) {
        activeIsEmptyResult_ = true;
        msgbox::warning(this, kInfo, profile_.notFound);
        lockNavigation();
        noResult_ = true;
    } else {
        activeIsEmptyResult_ = false;
        // The result lends just its first code. The cursor runs over the whole table, so the next
        // step goes to the following code there and not to the next match.
        cursor_.seek(result_.rowAt(0).text(profile_.codeField));
        showCurrent();
        setEditing(false);
        if (profile_.foundSearchEnablesNavigation)
            enableNavigation();
    }
    if (ruleFocus || (profile_.searchEndsOnFirst == RecordProfile::FirstButtonFocus::WhenFound && !result_.isEmpty()))
        focusFirstIfEnabled();
}

// ---------------------------------------------------------------------------------------------
// Navigation

void RecordScreen::first()
{
    // The buttons alone do not keep this from being reached. After an empty search, going to the
    // list page and back runs browsing, which can switch them on again; a press then finds both
    // flags set, leaves the cursor alone and locks the buttons once more.
    if (noResult_) {
        if (!activeIsEmptyResult_)
            cursor_.first();
        lockNavigation();
    } else {
        cursor_.first();
        setNavigation(false, true);
    }
    showCurrent();
}

void RecordScreen::previous()
{
    if (noResult_) {
        msgbox::warning(this, kInfo, QStringLiteral("已是第一个记录"));
        lockNavigation();
    } else if (!cursor_.previous()) {
        // previous() has reported that there is no earlier row; first() puts the cursor back on a
        // row before showCurrent reads it.
        cursor_.first(); // stays on the first row
        msgbox::warning(this, kInfo, QStringLiteral("已是第一个记录"));
        setNavigation(false, true);
    } else {
        // Arriving on the first row is not noticed yet. From the second row a press shows the
        // first with all four buttons on; one more press fails, warns and sets (false, true).
        setNavigation(true, true);
    }
    showCurrent();
}

void RecordScreen::next()
{
    const bool lookAtSelection = profile_.nextLooksAtActiveSelection;
    // The two tests part after an Add or a Delete that follows an empty search. Those clear
    // activeIsEmptyResult_ but not noResult_, so a screen that looks at the selection steps on
    // again if the table has rows, while the others take this branch until the next search.
    if (lookAtSelection ? activeSelectionEmpty() : noResult_) {
        msgbox::warning(this, kManage, QStringLiteral("已经是最后一条记录"));
        // Without rows to look at, nothing moves; otherwise the step goes back one row.
        if (!lookAtSelection && !activeIsEmptyResult_ && !cursor_.previous())
            cursor_.first();
        lockNavigation();
    } else if (!cursor_.next()) {
        cursor_.last(); // stays on the last row
        msgbox::warning(this, kManage, QStringLiteral("已经是最后一条记录"));
        setNavigation(true, false);
    } else {
        setNavigation(true, true);
    }
    showCurrent();
}

void RecordScreen::last()
{
    if (noResult_) {
        // As in first(), the cursor moves in this state if an Add or a Delete has cleared
        // activeIsEmptyResult_ since the empty search.
        if (!activeIsEmptyResult_)
            cursor_.last();
        lockNavigation();
    } else {
        cursor_.last();
        setNavigation(true, false);
    }
    showCurrent();
}

// ---------------------------------------------------------------------------------------------
// Add, Modify, Save, Cancel, Delete, Exit

std::optional<QString> RecordScreen::nextCode()
{
    // The result of of() is dereferenced as it is, so a profile has to name a table that
    // db::mastercode knows. An empty return means that no code is left, and add then stops.
    return db::mastercode::next(store(), *db::mastercode::of(profile_.table));
}

void RecordScreen::add()
{
    // The store is read here and at tableWasEmpty, before anything on the screen changes. If
    // either read throws, wire shows the message and the boxes and buttons are as they were.
    const std::optional<QString> code = nextCode();
    if (!code) {
        // Five digits hold no further code: nothing is started rather than a wrong code handed out.
        msgbox::warning(this, kFailed,
                        QStringLiteral("编号已用到%1，不能再添加新记录").arg(profile_.codePrefix + QStringLiteral("99999")));
        return;
    }
    const bool tableWasEmpty = !store().findFirst(profile_.table, db::Condition());
    setEditing(true);
    clearBoxes();
    activeIsEmptyResult_ = false;
    // Has to follow clearBoxes, which empties this box as well. Nothing is stored yet: save looks
    // the code up again, so a code that another desk has stored meanwhile leads to the overwrite
    // question.
    boxes_.front().line->setText(*code);
    if (profile_.firstAddSwitchesToFourDigitYears && tableWasEmpty)
        app::Settings::instance().useFourDigitYears();
    addingState();
    // Box 0 holds the locked code, so box 1 is the first that takes input.
    if (boxes_.size() > 1)
        boxes_[1].widget->setFocus(Qt::OtherFocusReason);
}

void RecordScreen::modify()
{
    setEditing(true);
    modifyingState();
    if (boxes_.size() > 1)
        boxes_[1].widget->setFocus(Qt::OtherFocusReason);
}

// Serves Add and Modify alike; it does not ask which was started, but inserts or updates according
// to whether the code is already stored. Bad dates and unshown numbers are refused first, then the
// user confirms, and then the store is written.
void RecordScreen::save()
{
    // A date that does not exist is not saved as some other date, and a stored number the box
    // could not show is not replaced by the empty box's 0: the box says so first.
    for (BoxWidget& b : boxes_) {
        QString refused;
        if (b.date && !b.date->date())
            refused = QStringLiteral("%1不是有效的日期，请重新输入").arg(b.field->qname());
        else if (b.number && b.number->holdsUnshownValue())
            refused = QStringLiteral("%1超出了输入框的范围（最大%2），请重新输入")
                          .arg(b.field->qname(), widgets::NumberEdit::kMax.toString());
        if (!refused.isEmpty()) {
            msgbox::warning(this, kFailed, refused);
            b.widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Read once, before the questions, so the values written are those that stood in the boxes
    // when the button was pressed.
    const db::Row typed = readBoxes();
    const QString code = typed.text(profile_.codeField);

    if (!msgbox::question(this, profile_.questionTitle, QStringLiteral("确定要保存吗？"))) {
        // Nothing written; the boxes keep what was typed and stay open.
        browsing();
        return;
    }

    if (code.isEmpty()) {
        // Nothing is written for an empty code. Normally the user is told and the current row
        // comes back; with silentEmptyCodeSave the boxes keep their contents. Either way editing
        // ends below.
        if (!profile_.silentEmptyCodeSave) {
            msgbox::warning(this, kFailed, profile_.emptyCode);
            showCurrent();
        }
    } else {
        try {
            const std::optional<db::Row> stored =
                store().findFirst(profile_.table, db::Condition::exact(profile_.codeField, code), db::Order::by(profile_.codeField));
            if (!stored) {
                const qint64 id = store().insert(typed);
                cursor_.goTo(id);
                msgbox::warning(this, kDone, QStringLiteral("数据保存完毕"));
            } else {
                // Done before the question so that both answers find the cursor on the stored row:
                // a refusal shows its values through showCurrent, and after an update navigation
                // goes on from it.
                cursor_.goTo(stored->rowid());
                if (msgbox::question(this, profile_.questionTitle, profile_.alreadyExists)) {
                    std::vector<db::Store::Assignment> set;
                    for (const db::FieldDef& f : typed.table().fields) {
                        // The code is what the update selects by, so it is left out of the
                        // assignments.
                        if (f.name == profile_.codeField)
                            continue;
                        db::Value v = typed.value(f.name);
                        // v is copied into the function because it ends with this pass of the
                        // loop. The row passed in is ignored, as the new value does not depend on
                        // the old one.
                        set.push_back({f.name, [v](const db::Row&) { return v; }});
                    }
                    // The record may have been deleted (by another screen or desk) while the
                    // question waited: what was typed is then written afresh, not reported saved
                    // and lost.
                    db::Transaction tx(store());
                    // update gives the number of rows changed, and 0 means the record has gone.
                    // The insert that replaces it runs in the same transaction, before the commit.
                    const bool changed = store().update(profile_.table, db::Condition::exact(profile_.codeField, code), set) > 0;
                    const qint64 id = changed ? 0 : store().insert(typed);
                    tx.commit();
                    // The cursor was sent to the old record's id, which no longer exists, while
                    // the inserted row has its own. After a plain update the cursor is already
                    // right, and the 0 in id is not used.
                    if (!changed)
                        cursor_.goTo(id);
                    msgbox::warning(this, kDone, changed ? QStringLiteral("数据修改完毕") : QStringLiteral("数据保存完毕"));
                } else {
                    showCurrent(); // the stored values again
                }
            }
        } catch (const db::Error& e) {
            // Nothing was written: the boxes keep what was typed, and Save can be tried again.
            msgbox::stop(this, kFailed, e.message());
            // Returning here skips the two calls below, so the boxes stay open and the buttons
            // stay in their editing state.
            return;
        }
    }
    // Reached after an insert, an update, a declined overwrite and an empty code.
    setEditing(false);
    browsing();
}

// add and modify leave the cursor where it was, so this brings back the row shown before an Add
// and discards typed changes. showCurrent reports its own errors, so the lock and the buttons are
// set even if the store fails.
void RecordScreen::cancel()
{
    showCurrent();
    setEditing(false);
    browsing();
}

void RecordScreen::remove()
{
    // The row to delete is named by the code box, not by the cursor.
    const QString code = boxes_.front().line->text().trimmed();
    if (!msgbox::question(this, profile_.questionTitle, QStringLiteral("确定要删除吗？")))
        return;
    try {
        store().removeMaster(profile_.table, profile_.codeField, code);
    } catch (const db::Error& e) {
        // The table could not be had (another copy of the program is writing): nothing removed.
        msgbox::stop(this, kFailed, e.message());
        return;
    }
    // The grid goes back to the whole table below, so an earlier empty search no longer describes
    // what it shows. noResult_ is left for the next search to reset.
    activeIsEmptyResult_ = false;
    // Goes to the first row of the table, not to a neighbour of the deleted one.
    cursor_.first();
    showCurrent();
    grid_->rows()->showTable(store(), profile_.table);
    msgbox::warning(this, kDone, QStringLiteral("删除完毕"));
}

void RecordScreen::exit()
{
    // A profile without an exitQuestion closes at once. With one, declining leaves the screen as
    // it is, including an Add or a Modify in progress, since the exit button stays on during both.
    if (profile_.exitQuestion && !msgbox::question(this, profile_.exitQuestion->title, profile_.exitQuestion->text))
        return;
    close();
}

} // namespace form

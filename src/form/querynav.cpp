/*
 * Moves an enquiry screen's current row with four buttons and keeps its list and detail pages in
 * step. A click runs its handler, which steps the active selection and sets which buttons stay
 * enabled; then the list's selection follows and currentChanged has the screen show the row.
 * Leaving the list page or picking a row on it ends in the same signal. The active selection is a
 * table cursor or a search result, and both go back to their old row when a step fails.
 */
#include "form/querynav.h"

#include "database/error.h"
#include "database/store.h"
#include "widgets/grid.h"
#include "widgets/msgbox.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTabWidget>

namespace form {

namespace {

const QString kFailed = QStringLiteral("操作失败！");
const QString kInfo = QStringLiteral("信息窗口");
const QString kManage = QStringLiteral("管理窗口");
// The two messages about the first row differ: the first while the no-result flag is set.
const QString kAlreadyFirstNoResult = QStringLiteral("已经是第一个记录");
const QString kAlreadyFirst = QStringLiteral("已是第一个记录");
const QString kAlreadyLast = QStringLiteral("已经是最后一条记录");

} // namespace

// ---------------------------------------------------------------------------------------------
// The two kinds of active selection

TableSelection::TableSelection(db::Store& store, std::string_view table) : store_(store), cursor_(store, table) {}

bool TableSelection::next()
{
    // Both are read before the step, so that a failed one can be undone with goTo(). A cursor that
    // was on no row has nothing to return to.
    const bool wasOnRow = cursor_.onRow();
    const db::Row before = cursor_.current();
    if (cursor_.next())
        return true;
    if (wasOnRow)
        cursor_.goTo(before); // stays on the row it was on
    return false;
}

bool TableSelection::previous()
{
    const bool wasOnRow = cursor_.onRow();
    const db::Row before = cursor_.current();
    if (cursor_.previous())
        return true;
    if (wasOnRow)
        cursor_.goTo(before);
    return false;
}

bool TableSelection::hasRows()
{
    // A cursor on no row does not mean an empty table, so the table is then searched with an empty
    // condition, which any row meets.
    return cursor_.onRow() || store_.findFirst(cursor_.table().name, db::Condition()).has_value();
}

db::Row TableSelection::current()
{
    if (!cursor_.onRow())
        return db::Row();
    // A register line never changes once written; any other row is shown as it is stored now.
    if (!cursor_.table().appendOnly && !cursor_.refresh())
        return db::Row();
    // The row is either append-only, as the cursor holds it, or freshly read; a failed refresh has
    // already returned a null row.
    return cursor_.current();
}

void TableSelection::pick(int, const db::Row& row)
{
    // The cursor finds its place by the row itself, so the list place is ignored; a null row
    // leaves the cursor where it is.
    if (!row.isNull())
        cursor_.goTo(row);
}

bool ResultSelection::next()
{
    // In a result of three rows at position 2, counted from 0, next() fails and the position is
    // set back to 2.
    const int at = result_.position();
    if (result_.next())
        return true;
    result_.setPosition(at);
    return false;
}

bool ResultSelection::previous()
{
    const int at = result_.position();
    if (result_.previous())
        return true;
    result_.setPosition(at);
    return false;
}

// ---------------------------------------------------------------------------------------------
// The buttons

QueryNavigation::QueryNavigation(QWidget* window, QTabWidget* pages, widgets::Grid* list)
    : QObject(window), window_(window), pages_(pages), list_(list)
{
    group_ = new QGroupBox(window);
    group_->setObjectName(QStringLiteral("navigationButtons"));
    auto* row = new QHBoxLayout(group_);
    row->setContentsMargins(8, 6, 8, 6);
    auto make = [&](const QString& text, const char* name, void (QueryNavigation::*handler)()) {
        auto* b = new QPushButton(text, group_);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(true); // Enter on a focused button presses it
        // The longest caption sets the minimum width for all four buttons.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("最后一个")) + 28);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, handler] {
            // Database errors are caught here because an exception must not pass through Qt's
            // event handling.
            try {
                (this->*handler)();
            } catch (const db::Error& e) {
                msgbox::stop(window_, kFailed, e.message());
            }
            // Runs after an error too, so the pages show wherever the selection now stands.
            moved();
        });
        return b;
    };
    first_ = make(QStringLiteral("第一个"), "firstButton", &QueryNavigation::firstClicked);
    previous_ = make(QStringLiteral("上一个"), "previousButton", &QueryNavigation::previousClicked);
    next_ = make(QStringLiteral("下一个"), "nextButton", &QueryNavigation::nextClicked);
    last_ = make(QStringLiteral("最后一个"), "lastButton", &QueryNavigation::lastClicked);

    connect(pages_, &QTabWidget::currentChanged, this, &QueryNavigation::pageShown);
    // Bound to the selection model the list has at this moment, so the list needs one before this
    // constructor runs. No current row becomes -1, which listRowPicked() ignores.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { listRowPicked(current.isValid() ? current.row() : -1); });
}

void QueryNavigation::setButtons(bool firstPrevious, bool nextLast)
{
    first_->setEnabled(firstPrevious);
    previous_->setEnabled(firstPrevious);
    next_->setEnabled(nextLast);
    last_->setEnabled(nextLast);
}

void QueryNavigation::focusFirst()
{
    if (first_->isEnabled())
        first_->setFocus(Qt::OtherFocusReason);
}

void QueryNavigation::firstClicked()
{
    if (noResult_) {
        disableAll();
        return;
    }
    if (selection_)
        selection_->first();
    setButtons(false, true);
}

void QueryNavigation::previousClicked()
{
    if (noResult_) {
        disableAll();
        msgbox::warning(window_, kInfo, kAlreadyFirstNoResult);
        return;
    }
    if (!selection_ || !selection_->previous()) {
        setButtons(false, true);
        msgbox::warning(window_, kInfo, kAlreadyFirst);
        return;
    }
    // Reaching the first row still leaves all four enabled; only the next click back finds no row,
    // disables two buttons and shows the message.
    enableAll();
}

void QueryNavigation::nextClicked()
{
    // Emptiness is tested before stepping, since it disables all four buttons, while running off
    // the end keeps the way back open.
    if (noResult_ || !selection_ || !selection_->hasRows()) {
        disableAll();
        msgbox::warning(window_, kManage, kAlreadyLast);
        return;
    }
    const bool stepped = selection_->next();
    // Of three rows, stepping from the second to the third keeps all four enabled; one more click
    // stays on the third and disables next and last.
    setButtons(true, stepped);
    if (!stepped)
        msgbox::warning(window_, kManage, kAlreadyLast);
}

void QueryNavigation::lastClicked()
{
    if (noResult_) {
        disableAll();
        return;
    }
    if (selection_)
        selection_->last();
    setButtons(true, false);
}

void QueryNavigation::moved()
{
    followOnList();
    emit currentChanged();
}

void QueryNavigation::followOnList()
{
    if (!listShowsSelection_ || !selection_)
        return;
    // A table selection reports -1, so only a result set moves the list.
    const int at = selection_->place();
    if (at < 0 || at >= list_->model()->rowCount())
        return;
    // selectRow() fires currentRowChanged at once; the flag keeps listRowPicked() from taking that
    // for a user's pick.
    following_ = true;
    list_->selectRow(at);
    following_ = false;
}

void QueryNavigation::pageShown(int index)
{
    if (index == 1) {
        try {
            list_->rows()->refresh(); // a live table is read again; a result set stays as it was found
        } catch (const db::Error& e) {
            msgbox::stop(window_, kFailed, e.message());
        }
        // Done even when the refresh failed, as the buttons are not used on the list page.
        disableAll();
    } else {
        // Enabled without regard to the current row or the no-result flag; the click handlers
        // narrow it again.
        enableAll();
        emit currentChanged();
    }
}

void QueryNavigation::listRowPicked(int row)
{
    // Only a line the user picks on the list page counts, and only where the list shows the active
    // selection itself.
    if (following_ || row < 0 || !listShowsSelection_ || !selection_ || pages_->currentIndex() != 1)
        return;
    try {
        // Both place and row are passed, because a result set uses the first and a table cursor
        // the second.
        selection_->pick(row, list_->rows()->rowAt(row));
    } catch (const db::Error& e) {
        msgbox::stop(window_, kFailed, e.message());
    }
    emit currentChanged();
}

} // namespace form

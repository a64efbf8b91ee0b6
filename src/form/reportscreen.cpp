/*
 * Lists the rows of one table, lets the user narrow them by a date range or a stock condition, and
 * previews or prints what is listed. select() is the one place that fills result_; the grid and
 * document() both work from it, so the paper carries the same rows as the screen. query() checks
 * the input, selects and then switches the output buttons, while preview() and print() each have a
 * new document built. Depending on the profile, either the two date boxes or the condition list
 * exists, and the pointers of the other kind stay null.
 */
#include "form/reportscreen.h"

#include "database/error.h"
#include "database/store.h"
#include "form/listexport.h"
#include "report/document.h"
#include "report/output.h"
#include "report/previewwindow.h"
#include "report/progressdialog.h"
#include "widgets/dateedit.h"
#include "widgets/grid.h"
#include "widgets/msgbox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace form {

namespace {

const QString kFailed = QStringLiteral("操作失败！");
const QString kInfo = QStringLiteral("信息窗口");

} // namespace

// build() must run before the connections, which need its buttons. The first selection uses the
// same select() as later queries, with a condition that restricts nothing.
ReportScreen::ReportScreen(db::Store& store, QWidget* mainWindow, const ReportProfile& profile)
    : Screen(store, mainWindow, profile.caption), profile_(profile)
{
    setObjectName(QString::fromLatin1(profile_.formName));
    build();
    connect(query_, &QPushButton::clicked, this, &ReportScreen::query);
    connect(preview_, &QPushButton::clicked, this, &ReportScreen::preview);
    connect(print_, &QPushButton::clicked, this, &ReportScreen::print);
    connect(exit_, &QPushButton::clicked, this, &QWidget::close);

    // Every row of the table, so that the whole of it can be previewed or printed at once; the
    // output buttons are enabled even over an empty table.
    select(db::Condition());
    // Opening differs from query() here: a query that finds nothing turns these buttons off, and
    // they stay off until another one finds rows.
    setOutputEnabled(true);
    // The date boxes exist only for the date range kind, so the pointer is tested along with the
    // setting.
    if (profile_.focusStartOnOpen && start_)
        start_->setFocus(Qt::OtherFocusReason);
}

void ReportScreen::build()
{
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(88, 30);
        b->setAutoDefault(false);
        return b;
    };
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(10);

    auto* choose = new QHBoxLayout;
    choose->setSpacing(8);
    query_ = button("cquery", QStringLiteral("查询"));
    // Just one of the two sets of controls is made. The tab order below and the constructor test
    // start_ to learn which, while query() goes by the profile, so the two must agree.
    if (profile_.selection == ReportProfile::Selection::DateRange) {
        start_ = new widgets::DateEdit(this);
        start_->setObjectName(QStringLiteral("startDate"));
        end_ = new widgets::DateEdit(this);
        end_->setObjectName(QStringLiteral("endDate"));
        if (profile_.dateCaption) {
            auto* caption = new QLabel(QStringLiteral("按日期查询"), this);
            caption->setObjectName(QStringLiteral("dateCaption"));
            QFont f = caption->font();
            f.setBold(true);
            caption->setFont(f);
            page->addWidget(caption);
        }
        choose->addWidget(label(QStringLiteral("请输入起始日期："), start_));
        choose->addWidget(start_);
        choose->addSpacing(16);
        choose->addWidget(label(QStringLiteral("请输入结束日期："), end_));
        choose->addWidget(end_);
    } else {
        condition_ = new QComboBox(this);
        condition_->setObjectName(QStringLiteral("condition"));
        // query() goes by position and not by text: 0 adds no condition and 1 asks for stock above
        // zero. Reordering or inserting entries means changing query() as well.
        condition_->addItems({QStringLiteral("All"), QStringLiteral("数量>0")});
        // Nothing is chosen at first, although the grid opens with every row; query() refuses
        // until the user picks an entry.
        condition_->setCurrentIndex(-1);
        condition_->setMinimumWidth(120);
        choose->addWidget(label(QStringLiteral("请选择查询条件："), condition_));
        choose->addWidget(condition_);
    }
    choose->addSpacing(16);
    choose->addWidget(query_);
    choose->addStretch(1);
    page->addLayout(choose);

    grid_ = new widgets::Grid(this);
    grid_->setObjectName(QStringLiteral("Grid1"));
    grid_->setMinimumHeight(300);
    rows_ = new widgets::LazyTableModel(grid_);
    offerExport(grid_);
    page->addWidget(grid_, 1);

    auto* out = new QHBoxLayout;
    out->setSpacing(10);
    out->addStretch(1);
    preview_ = button("cpreview", QStringLiteral("打印预览"));
    print_ = button("cprint", QStringLiteral("打印"));
    exit_ = button("cexit", QStringLiteral("退出"));
    out->addWidget(preview_);
    out->addWidget(print_);
    out->addWidget(exit_);
    page->addLayout(out);

    // The chain follows the controls that exist: start, end, "查询" for dates, or the condition list
    // and then "查询". The remaining links are common to both.
    if (start_)
        setTabOrder(start_, end_), setTabOrder(end_, query_);
    else
        setTabOrder(condition_, query_);
    setTabOrder(query_, grid_);
    setTabOrder(grid_, preview_);
    setTabOrder(preview_, print_);
    setTabOrder(print_, exit_);
    resize(1000, 620);
}

// False means that reading failed and the user has been told; result_ and the grid then still hold
// the previous rows. True says only that the select worked, so the caller has to test result_ for
// emptiness itself.
bool ReportScreen::select(const db::Condition& where)
{
    try {
        result_ = store().select(profile_.table, where, db::Order::by(profile_.orderField));
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
        return false;
    }
    rows_->showResult(result_);
    grid_->showRows(rows_);
    return true;
}

// Both buttons work from the same result_, so they are switched together.
void ReportScreen::setOutputEnabled(bool on)
{
    preview_->setEnabled(on);
    print_->setEnabled(on);
}

// Every refusal returns before select(), so the list, result_ and the output buttons stay as they
// were and the old rows can still be printed.
void ReportScreen::query()
{
    db::Condition where;
    if (profile_.selection == ReportProfile::Selection::DateRange) {
        // A date typed only in part is no date: it is refused as a missing one.
        const std::optional<QDate> from = start_->date();
        // Two cases are refused alike: no value at all for a half-typed date, and a null QDate for
        // an empty box. The optional is tested first, as it must hold a value before it is
        // dereferenced.
        if (!from || from->isNull()) {
            msgbox::warning(this, kFailed, QStringLiteral("请输入起始时间！"));
            start_->setFocus(Qt::OtherFocusReason);
            return;
        }
        const std::optional<QDate> to = end_->date();
        if (!to || to->isNull()) {
            msgbox::warning(this, kFailed, QStringLiteral("请输入结束时间！"));
            end_->setFocus(Qt::OtherFocusReason);
            return;
        }
        // A first day after the last selects nothing.
        where = db::Condition::dateBetween(profile_.dateField, *from, *to);
    } else {
        if (condition_->currentIndex() < 0) {
            msgbox::warning(this, kFailed, QStringLiteral("请选择查询条件！"));
            condition_->setFocus(Qt::OtherFocusReason);
            return;
        }
        // "All" leaves the condition as constructed, which selects every row. The comparison is
        // strict, so a row with a stock of exactly 0 is left out.
        if (condition_->currentIndex() == 1)
            where = db::Condition::numberAbove("库存数量", db::Fixed2());
    }
    // select() has already shown the error, so nothing more is said and the buttons keep their
    // state.
    if (!select(where))
        return;
    // By now the grid shows the empty result, so preview and print are turned off to match it. The
    // profile then decides where the focus goes after the message.
    if (result_.isEmpty()) {
        msgbox::warning(this, kInfo, profile_.nothingFound);
        setOutputEnabled(false);
        switch (profile_.afterNothing) {
        case ReportProfile::FocusAfterNothing::StartDate:
            if (start_)
                start_->setFocus(Qt::OtherFocusReason);
            break;
        case ReportProfile::FocusAfterNothing::Query:
            query_->setFocus(Qt::OtherFocusReason);
            break;
        case ReportProfile::FocusAfterNothing::Unmoved:
            break;
        }
        return;
    }
    // Enabled before the focus is set: after an earlier empty query the preview button is disabled
    // and could not take it.
    setOutputEnabled(true);
    preview_->setFocus(Qt::OtherFocusReason);
}

// Returns null when the layout or the data cannot be read, after showing the reason, so callers
// need only test the pointer and add no message of their own.
std::shared_ptr<report::Document> ReportScreen::document()
{
    const db::TableDef& table = db::schema::table(profile_.table);
    try {
        // The layout is loaded first because the letterhead is read by it, and both are moved into
        // the document only after that. The date is taken at each call, so a screen left open past
        // midnight prints the new day.
        report::Layout layout = report::Layout::load(report::layoutFile(profile_.layout), table);
        report::Letterhead head = report::Letterhead::read(store(), layout, QDate::currentDate());
        return std::make_shared<report::Document>(std::move(layout), std::move(head), std::make_shared<report::ResultRows>(result_));
    } catch (const report::LayoutError& e) {
        msgbox::stop(this, kFailed, e.message() + QStringLiteral("\n报表没有打印。"));
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
    return nullptr;
}

void ReportScreen::preview()
{
    const std::shared_ptr<report::Document> doc = document();
    if (!doc)
        return;
    // The preview belongs to the screen: it closes when the screen does.
    QWidget* w = report::PreviewWindow::open(this, doc, report::ExportTable::of(*doc->layout().table, doc->layout().title));
    // F1 in it shows the report's topic, which tells how to preview and print, as F1 here does.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), w);
    // The shortcut is a child of the preview window and answers only while that window is active,
    // so it does not compete with F1 on the screen itself.
    f1->setContext(Qt::WindowShortcut);
    // Naming this screen as the context ends the connection when the screen is destroyed, so the
    // lambda cannot run on a dead object.
    connect(f1, &QShortcut::activated, this, [this] { helpKey(); });
}

// Hands over a function instead of a finished document, so the building is left to the printing
// routine; a null from document() means the user has already seen why.
void ReportScreen::print()
{
    report::printWithProgress(this, windowTitle(), [this] { return document(); });
}

} // namespace form

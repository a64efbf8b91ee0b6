/*
 * Searches the stock table and browses it record by record. Two sources of rows work side by side:
 * result_, which holds the rows of the latest search for the grid, and stock_, whose cursor
 * supplies the row on the detail page. A search that finds something ties them together by moving
 * the cursor to its first hit. The navigation reports each move through currentChanged, which
 * redraws the detail boxes.
 */
#include "form/kcquery.h"

#include "database/error.h"
#include "database/store.h"
#include "form/columntest.h"
#include "form/querypages.h"
#include "widgets/grid.h"
#include "widgets/msgbox.h"

#include <QComboBox>
#include <QGroupBox>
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
// Serves both as the order of the cursor and as the key read from a found row; search() relies on
// the two being the same field.
constexpr std::string_view kCodeTag = "产品编号";

} // namespace

KcQuery::KcQuery(db::Store& store, QWidget* mainWindow)
    : Screen(store, mainWindow, QStringLiteral("库存查询")), stock_(store, db::tables::kc)
{
    // Must come first: nav_, grid_ and boxes_ are null until it has run.
    build();
    // Opening: the detail page on the first stored row, the stock table itself on the list page.
    nav_->setSelection(&stock_);
    // True only while the grid lists the same table that the buttons step through; search() turns
    // it off once the grid holds a result instead.
    nav_->setListShowsSelection(true);
    try {
        stock_.first();
        // The constructor's parameter hides the member function store(), hence the explicit this.
        grid_->rows()->showTable(this->store(), db::tables::kc);
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
    nav_->enableAll();
    showCurrent();
    centre();
}

QSize KcQuery::sizeHint() const
{
    return Screen::sizeHint().expandedTo(QSize(860, 440));
}

void KcQuery::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);

    auto* searchRow = new QHBoxLayout;
    auto* prompt = new QLabel(QStringLiteral("请输入查询条件："), this);
    column_ = new QComboBox(this);
    column_->setObjectName(QStringLiteral("searchColumn"));
    column_->addItems({QStringLiteral("产品编号"), QStringLiteral("零件号"), QStringLiteral("产品名称"), QStringLiteral("产地"),
                       QStringLiteral("货位")});
    column_->setCurrentIndex(0);
    prompt->setBuddy(column_);
    operator_ = new QComboBox(this);
    operator_->setObjectName(QStringLiteral("searchOperator"));
    operator_->setAccessibleName(QStringLiteral("比较方式"));
    operator_->addItems(columnOperators());
    // No comparison is preselected, so currentText() is empty and search() refuses to run until
    // the user picks one.
    operator_->setCurrentIndex(-1);
    operator_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("like")) + 48);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("searchText"));
    text_->setAccessibleName(QStringLiteral("查询内容"));
    search_ = new QPushButton(QStringLiteral("查询"), this);
    search_->setObjectName(QStringLiteral("searchButton"));
    search_->setAutoDefault(true);
    // Enter in the text moves on to "查询".
    connect(text_, &QLineEdit::returnPressed, search_, [this] { search_->setFocus(Qt::OtherFocusReason); });
    searchRow->addWidget(prompt);
    searchRow->addWidget(column_);
    searchRow->addWidget(operator_);
    searchRow->addWidget(text_, 1);
    searchRow->addWidget(search_);
    outer->addLayout(searchRow);

    const db::TableDef& kc = db::schema::table(db::tables::kc);
    const QueryPages p = buildQueryPages(this, kc, {"产品编号", "零件号", "产品名称", "车型", "产地", "单位", "货位", "进价", "库存数量", "库存金额"},
                                         QStringLiteral("库存基本信息"), QStringLiteral("库存列表"));
    pages_ = p.pages;
    boxes_ = p.boxes;
    grid_ = p.grid;
    outer->addWidget(pages_, 1);

    nav_ = new QueryNavigation(this, pages_, grid_);
    exit_ = new QPushButton(QStringLiteral("退出"), this);
    exit_->setObjectName(QStringLiteral("cexit"));
    exit_->setAutoDefault(true);
    // Takes its width from a navigation button, so nav_ has to exist by now.
    exit_->setMinimumWidth(nav_->firstButton()->minimumWidth());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(nav_->buttons());
    buttons->addSpacing(12);
    buttons->addWidget(exit_);
    outer->addLayout(buttons);

    connect(nav_, &QueryNavigation::currentChanged, this, &KcQuery::showCurrent);
    // search() lets database errors through; they are caught here so that none escapes from the
    // slot into Qt's event loop.
    connect(search_, &QPushButton::clicked, this, [this] {
        try {
            search();
        } catch (const db::Error& e) {
            msgbox::stop(this, kFailed, e.message());
        }
    });
    connect(exit_, &QPushButton::clicked, this, &KcQuery::exit);
}

// Runs on each navigation move and is also called directly after the constructor and search() have
// placed the cursor. It handles its own errors, so those calls need no try block.
void KcQuery::showCurrent()
{
    try {
        boxes_->show(stock_.current());
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
}

void KcQuery::search()
{
    // Cleared before the input is checked, so even a refused search removes the mark left by an
    // earlier one.
    nav_->setNoResult(false);
    const QString column = column_->currentText();
    const QString op = operator_->currentText();
    const QString text = text_->text().trimmed();
    // The text is trimmed, so blanks alone count as no input. A refused search leaves the grid,
    // result_ and the cursor as they were.
    if (op.isEmpty() || text.isEmpty()) {
        msgbox::warning(this, kFailed, QStringLiteral("请输入查询条件！"));
        operator_->setFocus(Qt::OtherFocusReason);
        return;
    }
    const db::TableDef& kc = db::schema::table(db::tables::kc);
    // The name is taken from the table definition because the string made by toStdString() is gone
    // at the end of this statement, and a view of it would dangle.
    const std::string_view field = kc.field(column.toStdString()).name;

    // The rows found, in the stock table's stored order.
    result_ = store().select(db::tables::kc, columnTest(ColumnRules::Prefix, field, op, text), db::Order::stored());
    grid_->rows()->showResult(result_);
    nav_->setListShowsSelection(false);
    // The grid is already empty here, while the cursor keeps both its row and its order. The
    // buttons stay disabled until a later search finds something.
    if (result_.isEmpty()) {
        // The detail page keeps the row it shows.
        nav_->disableAll();
        nav_->setNoResult(true);
        msgbox::warning(this, kInfo, QStringLiteral("产品不存在"));
        return;
    }
    // From now on the buttons go through the whole stock table in product-code order, from the
    // first product found.
    stock_.cursor().setOrder(kCodeTag);
    // The order is set first because the value sought is a product code. Row 0 is the first hit in
    // stored order, not the lowest code: if the hits are P3 and then P1, the detail page shows P3,
    // and the next button goes to the code after P3 in the whole table, whether or not it was a
    // hit.
    stock_.cursor().seek(result_.rowAt(0).text(kCodeTag));
    showCurrent();
    nav_->enableAll();
    nav_->focusFirst();
}

void KcQuery::exit()
{
    if (msgbox::question(this, QStringLiteral("产品管理"), QStringLiteral("真的想要退出吗？")))
        close();
}

} // namespace form

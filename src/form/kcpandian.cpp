/*
 * Fills one grid from the stock table and refills it on demand. Both the opening load and the
 * button's narrower one go through list(), which keeps the rows in result_ and hands them to the
 * grid. Database errors end there in a message box, so neither caller has to handle them.
 */
#include "form/kcpandian.h"
#include "form/listexport.h"

#include "database/error.h"
#include "database/store.h"
#include "widgets/grid.h"
#include "widgets/msgbox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace form {

KcPandian::KcPandian(db::Store& store, QWidget* mainWindow) : Screen(store, mainWindow, QStringLiteral("库存盘点"))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);
    grid_ = new widgets::Grid(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setAccessibleName(QStringLiteral("库存盘点"));
    offerExport(grid_);
    outer->addWidget(grid_, 1);
    take_ = new QPushButton(QStringLiteral("盘点"), this);
    take_->setObjectName(QStringLiteral("stocktakeButton"));
    exit_ = new QPushButton(QStringLiteral("退出"), this);
    exit_->setObjectName(QStringLiteral("cexit"));
    // Both buttons get the width of a longer caption than their own, so they match each other.
    for (QPushButton* b : {take_, exit_}) {
        b->setAutoDefault(true);
        b->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("最后一个")) + 28);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(take_);
    buttons->addWidget(exit_);
    outer->addLayout(buttons);
    connect(take_, &QPushButton::clicked, this, &KcPandian::take);
    connect(exit_, &QPushButton::clicked, this, &QWidget::close);

    // An empty condition selects every row. This has to follow the creation of grid_, which list()
    // fills.
    list({});
    centre();
}

QSize KcPandian::sizeHint() const
{
    return Screen::sizeHint().expandedTo(QSize(860, 440));
}

void KcPandian::list(const db::Condition& where)
{
    try {
        // If select() throws, neither result_ nor the grid is touched, so the rows listed before
        // stay on screen.
        result_ = store().select(db::tables::kc, where, db::Order::by("产品编号"));
        grid_->rows()->showResult(result_);
    } catch (const db::Error& e) {
        msgbox::stop(this, QStringLiteral("操作失败！"), e.message());
    }
}

void KcPandian::take()
{
    // Only what is in stock; an empty list says nothing.
    list(db::Condition::numberAbove("库存数量", db::Fixed2()));
    // Reached after a failed query too, since list() has already reported the error and returned
    // normally.
    exit_->setFocus(Qt::OtherFocusReason);
}

} // namespace form

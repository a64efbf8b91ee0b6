#include "form/movementscreen.h"

#include "form/listexport.h"
#include "widgets/grid.h"
#include "widgets/msgbox.h"
#include "widgets/numberedit.h"
#include "widgets/scanwatch.h"
#include "widgets/tablecombo.h"
#include "session/setting.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <utility>

namespace form {

namespace {

const QString kFailed = QStringLiteral("操作失败！");

// Texts of the save's own outcomes beyond the usual ones.
QString stockChangedText()
{
    return QStringLiteral("在回答询问期间，本票商品的库存已被其他窗口或程序改动，数据没有保存。\n"
                          "暂存的商品仍然保留，请再按“保存”。");
}
QString stagingChangedText()
{
    return QStringLiteral("在回答询问期间，本票暂存的商品已被改动，数据没有保存。\n请查看暂存的商品后再按“保存”。");
}
QString noFreeNumberText()
{
    return QStringLiteral("票号已用完，无法再编新票号，数据没有保存。");
}
QString renumberedText(const QString& from, const QString& to)
{
    return QStringLiteral("票号 %1 已被另一张票使用，本票已改用票号 %2 保存。").arg(from, to);
}

// "本票共 3 行，数量合计 12.00，金额合计 345.60".
QString totalsText(const QString& lead, const db::ticket::Totals& t)
{
    auto sum = [](const QString& what, const std::optional<db::Fixed2>& n) {
        return n ? what + u' ' + app::Settings::instance().formatNumber(*n) : what + QStringLiteral("超出范围");
    };
    return QStringLiteral("%1 %2 行，%3，%4").arg(lead).arg(t.lines).arg(sum(QStringLiteral("数量合计"), t.quantity),
                                                                   sum(QStringLiteral("金额合计"), t.amount));
}

QLineEdit* textBox(QWidget* parent, const char* name, int chars)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
    return e;
}

widgets::NumberEdit* numberBox(QWidget* parent, const char* name)
{
    auto* e = new widgets::NumberEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("999999.99")) + 16);
    return e;
}

widgets::TableComboBox* comboBox(QWidget* parent, const char* name)
{
    auto* c = new widgets::TableComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

MovementScreen::MovementScreen(db::Store& store, QWidget* mainWindow, const MovementProfile& profile)
    : Screen(store, mainWindow, profile.caption, profile.frame), profile_(profile),
      kind_(db::ticket::Kind::of(profile.movement)), owner_(store)
{
    setObjectName(QString::fromLatin1(profile_.formName));
    build();

    connect(cadd_, &QPushButton::clicked, this, &MovementScreen::begin);
    connect(csave_, &QPushButton::clicked, this, &MovementScreen::save);
    connect(ccancel_, &QPushButton::clicked, this, &MovementScreen::cancel);
    connect(cexit_, &QPushButton::clicked, this, &QWidget::close);

    connect(code_, &widgets::TableComboBox::picked, this, [this] { lookup(Route::ByCode); });
    connect(code_, &widgets::TableComboBox::enterPressed, this, [this] { lookup(Route::ByCode); });
    connect(part_, &widgets::TableComboBox::picked, this, [this] { lookup(Route::ByPart); });
    connect(part_, &widgets::TableComboBox::enterPressed, this, [this] { lookup(Route::ByPart); });
    // A code scanned into either box replaces whatever the box showed before the scan (the code of
    // the line before); the scan's Enter then looks it up as a typed Enter does.
    for (widgets::TableComboBox* c : {code_, part_}) {
        auto* scan = new widgets::ScanWatch(c, widgets::ScanWatch::Enter::PassedOn);
        connect(scan, &widgets::ScanWatch::scanned, c, [c](const QString& code) { c->setValue(code); });
    }
    // A scan into a number box (the lookup sends the focus to the price, and a hurried user scans
    // the next product before the quantity) would type the code's digits in as a price or a
    // quantity and enter the line with them: it counts for nothing, the box gets back what it
    // held, and the user is told where to scan.
    for (widgets::NumberEdit* box : {price_, wholesale_, retail_, quantity_, amount_}) {
        if (!box)
            continue;
        auto* scan = new widgets::ScanWatch(box, widgets::ScanWatch::Enter::Swallowed);
        auto before = std::make_shared<std::pair<QString, std::optional<db::Fixed2>>>();
        connect(scan, &widgets::ScanWatch::mayBegin, box, [box, before] {
            *before = {box->text(), box->holdsUnshownValue() ? std::optional(box->value()) : std::nullopt};
        });
        connect(scan, &widgets::ScanWatch::scanned, this, [this, box, before](const QString& code) {
            if (before->second)
                box->setValue(*before->second);
            else
                box->setText(before->first);
            if (box == quantity_ || (box == price_ && profile_.amount == MovementProfile::Amount::OnEachChange))
                recomputeAmount();
            msgbox::warning(this, kFailed, QStringLiteral("条码“%1”扫进了数字框，没有作数。请在产品编号框中扫描产品。").arg(code));
        });
    }
    // Stepping the part number shows that row's code, and the code combo is locked.
    connect(part_, &widgets::TableComboBox::stepped, this, [this](const db::Row& row) {
        code_->setValue(row.text(db::field::productCode));
        code_->setEnabled(false);
    });
    for (widgets::TableComboBox* c : {partner_, operator_, handler_, settlement_})
        connect(c, &widgets::TableComboBox::enterPressed, this, [this] { focusNextChild(); });
    if (profile_.partnerPickMovesToHandler)
        connect(partner_, &widgets::TableComboBox::picked, this, [this] { handler_->setFocus(Qt::OtherFocusReason); });

    connect(quantity_, &QLineEdit::textEdited, this, &MovementScreen::recomputeAmount);
    if (profile_.amount == MovementProfile::Amount::OnEachChange)
        connect(price_, &QLineEdit::textEdited, this, &MovementScreen::recomputeAmount);

    connect(&app::Settings::instance(), &app::Settings::dateFormatChanged, this, [this] { showDate(shownDate_); });

    setIdle();
    showRegister();
    centre();
}

QLabel* MovementScreen::label(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

void MovementScreen::build()
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("ticketHeader"));
    header->setFrameShape(QFrame::StyledPanel);
    // Boxes that only show (the ticket number, the date, the product's attributes, and every box
    // between tickets) keep their text legible: a grey ground tells they cannot be typed into.
    QPalette shown = header->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
        shown.setColor(QPalette::Disabled, role, QColor(0x30, 0x30, 0x30));
    shown.setColor(QPalette::Disabled, QPalette::Base, QColor(0xee, 0xee, 0xee));
    header->setPalette(shown);
    auto* form = new QGridLayout(header);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(6);

    number_ = textBox(header, "Text2", 20);
    date_ = textBox(header, "Text3", 10);
    partner_ = comboBox(header, "Combo4");
    operator_ = comboBox(header, "Combo5");
    handler_ = comboBox(header, "Combo6");
    settlement_ = comboBox(header, "Combo3");
    code_ = comboBox(header, "Combo1");
    part_ = comboBox(header, "Combo2");
    name_ = textBox(header, "Text1", 20);
    model_ = textBox(header, "Text4", 10);
    origin_ = textBox(header, "Text5", 10);
    unit_ = textBox(header, "Text6", 6);
    location_ = textBox(header, "Text7", 8);
    price_ = numberBox(header, "Text9");
    if (profile_.threePrices) {
        wholesale_ = numberBox(header, "Text10");
        retail_ = numberBox(header, "Text11");
        quantity_ = numberBox(header, "Text12");
    } else {
        quantity_ = numberBox(header, "Text10");
    }
    amount_ = numberBox(header, "Text8");

    // The lists.
    db::Store& s = store();
    partner_->bind(s, profile_.partnerTable, profile_.partnerField, profile_.partnerOrder);
    operator_->bind(s, db::tables::purview, "操作员姓名", "操作员姓名");
    handler_->bind(s, db::tables::yginfo, "员工姓名", "员工编号");
    settlement_->bind(s, db::tables::jsfs, db::field::settlement, {}, false);
    settlement_->setStepping(false);
    code_->bind(s, db::tables::spinfo, db::field::productCode, db::field::productCode);
    part_->bind(s, db::tables::spinfo, db::field::partNumber, db::field::productCode);

    // Five pairs of label and box to a row.
    auto put = [&](int row, int pair, const QString& caption, QWidget* box, int pairs = 1) {
        form->addWidget(label(caption, box), row, pair * 2);
        form->addWidget(box, row, pair * 2 + 1, 1, pairs * 2 - 1);
    };
    put(0, 0, profile_.numberLabel, number_);
    put(0, 1, profile_.dateLabel, date_);
    put(0, 2, profile_.partnerLabel, partner_, 3);
    put(1, 0, QStringLiteral("操作员："), operator_);
    put(1, 1, QStringLiteral("经手人："), handler_);
    put(1, 2, QStringLiteral("结算方式："), settlement_);

    auto* rule = new QFrame(header);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    form->addWidget(rule, 2, 0, 1, 10);

    put(3, 0, QStringLiteral("产品编号："), code_);
    put(3, 1, QStringLiteral("零件号："), part_);
    put(3, 2, QStringLiteral("产品名称："), name_, 3);
    put(4, 0, QStringLiteral("车型："), model_);
    put(4, 1, QStringLiteral("产地："), origin_);
    put(4, 2, QStringLiteral("单位："), unit_);
    put(4, 3, QStringLiteral("货位："), location_);
    int pair = 0;
    if (profile_.threePrices) {
        put(5, pair++, QStringLiteral("进价："), price_);
        put(5, pair++, QStringLiteral("批发价："), wholesale_);
        put(5, pair++, QStringLiteral("零售价："), retail_);
    } else {
        put(5, pair++, QStringLiteral("单价："), price_);
    }
    put(5, pair++, QStringLiteral("数量："), quantity_);
    put(5, pair++, QStringLiteral("金额："), amount_);
    for (int c = 1; c < 10; c += 2)
        form->setColumnStretch(c, 1);

    if (!profile_.partnerTip.isEmpty())
        partner_->setToolTip(profile_.partnerTip);
    if (!profile_.quantityTip.isEmpty()) {
        quantity_->setToolTip(profile_.quantityTip);
        quantity_->setStatusTip(profile_.quantityTip);
    }

    grid_ = new widgets::Grid(this);
    grid_->setObjectName(QStringLiteral("Grid1"));
    registerRows_ = new widgets::LazyTableModel(grid_);
    stagingRows_ = new widgets::LazyTableModel(grid_);
    grid_->setMinimumHeight(240);
    // Quantity, price and amount are what a line is checked by: kept in view.
    grid_->keepInView(db::field::amount);
    offerExport(grid_);

    // Under the grid, what the ticket's lines come to.
    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("ticketTotals"));
    totals_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* group = new QFrame(this);
    group->setObjectName(QStringLiteral("Commandgroup1"));
    auto* buttons = new QHBoxLayout(group);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, group);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(88, 30);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    cadd_ = button("cadd", QStringLiteral("登记"));
    csave_ = button("csave", QStringLiteral("保存"));
    ccancel_ = button("ccancel", QStringLiteral("取消"));
    cexit_ = button("cexit", QStringLiteral("退出"));

    auto* foot = new QHBoxLayout;
    foot->setSpacing(10);
    foot->addWidget(totals_, 1);
    foot->addWidget(group);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(10);
    page->addWidget(header);
    page->addWidget(grid_, 1);
    page->addLayout(foot);

    // Tab order: the ticket, then the product, the prices, the quantity and the amount.
    QList<QWidget*> order{partner_, operator_, handler_, settlement_, code_, part_, price_};
    if (wholesale_)
        order << wholesale_ << retail_;
    order << quantity_ << amount_;
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    // The settlement method is picked from its list, never stepped.
    settlement_->installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(price_), static_cast<QWidget*>(quantity_), static_cast<QWidget*>(amount_)})
        w->installEventFilter(this);
    if (wholesale_) {
        wholesale_->installEventFilter(this);
        retail_->installEventFilter(this);
    }

    // The boxes the lookup fills, and the ticket number and date, are never typed into.
    for (QLineEdit* e : {number_, date_, name_, model_, origin_, unit_, location_})
        e->setEnabled(false);
}

QSize MovementScreen::sizeHint() const
{
    // Room for the ticket's header, about fifteen lines and the buttons.
    return Screen::sizeHint().expandedTo(QSize(1040, 680));
}

bool MovementScreen::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == settlement_) {
            if (k->key() == Qt::Key_PageDown || k->key() == Qt::Key_PageUp)
                return true;
            return Screen::eventFilter(watched, event);
        }
        // Enter in a number box moves on, as Tab does; the numeric keypad's Enter too (it comes with
        // the keypad's modifier).
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            focusNextChild();
            return true;
        }
    } else if (t == QEvent::FocusIn && open_) {
        if (watched == price_ || watched == quantity_)
            amount_->setEnabled(true);
    } else if (t == QEvent::FocusOut && open_ && !busy_ && !closing_) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        // Another window or a popup taking the focus is not leaving the box.
        const bool left = why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason && why != Qt::MenuBarFocusReason;
        if (watched == price_ && profile_.amount == MovementProfile::Amount::OnLeavingPrice)
            recomputeAmount();
        if (watched == quantity_ && left)
            enterLine();
    } else if (t == QEvent::MouseButtonPress && watched == amount_ && profile_.clickDisablesAmount && open_) {
        amount_->setEnabled(false);
        return true;
    }
    return Screen::eventFilter(watched, event);
}

void MovementScreen::closeEvent(QCloseEvent* event)
{
    // Closing never asks: staged lines stay for the next ticket.
    closing_ = true;
    Screen::closeEvent(event);
}

// ---- states ----

void MovementScreen::setEntryEnabled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(partner_), static_cast<QWidget*>(operator_), static_cast<QWidget*>(handler_),
                       static_cast<QWidget*>(settlement_), static_cast<QWidget*>(code_), static_cast<QWidget*>(part_),
                       static_cast<QWidget*>(price_), static_cast<QWidget*>(quantity_), static_cast<QWidget*>(amount_)})
        w->setEnabled(on);
    if (wholesale_) {
        wholesale_->setEnabled(on);
        retail_->setEnabled(on);
    }
    for (QLineEdit* e : {name_, model_, origin_, unit_, location_})
        e->setEnabled(false);
}

void MovementScreen::setIdle()
{
    QScopedValueRollback guard(busy_, true);
    open_ = false;
    setEntryEnabled(false);
    cadd_->setEnabled(true);
    cexit_->setEnabled(true);
    csave_->setEnabled(false);
    ccancel_->setEnabled(false);
}

void MovementScreen::showRegister()
{
    showRows(registerRows_, kind_.registerTable, {});
    totals_->clear();
}

void MovementScreen::showStaging()
{
    // This screen's own lines only: another screen's ticket is its own business.
    showRows(stagingRows_, kind_.stagingTable, owner_.lines());
    try {
        totals_->setText(totalsText(QStringLiteral("本票共"), db::ticket::totalsOf(db::ticket::staged(store(), kind_, owner_))));
    } catch (const db::Error&) {
        // The lines cannot be read just now: no totals rather than stale ones.
        totals_->clear();
    }
}

void MovementScreen::showRows(widgets::LazyTableModel* rows, std::string_view table, const db::Condition& where)
{
    try {
        // Each source is opened once and afterwards read again as it changed: the register is
        // never counted whole again after a save (only its new lines are).
        if (rows->showsTable())
            rows->refresh();
        else
            rows->showTable(store(), table, db::Order::stored(), where);
        grid_->showRows(rows);
        grid_->scrollToBottom();
    } catch (const db::Error&) {
        // The table cannot be read just now: the grid stays empty rather than stale.
        rows->clear();
        grid_->showRows(rows);
    }
}

void MovementScreen::showDate(const QDate& d)
{
    shownDate_ = d;
    date_->setText(app::Settings::instance().formatDate(d));
}

void MovementScreen::clearProduct()
{
    for (QLineEdit* e : {name_, model_, origin_, unit_, location_})
        e->clear();
    shownCode_.clear();
    shownPart_.clear();
}

void MovementScreen::clearCombos()
{
    for (widgets::TableComboBox* c : {code_, part_, settlement_, partner_, operator_, handler_})
        c->clearValue();
}

// ---- 登记 ----

void MovementScreen::begin()
{
    QScopedValueRollback guard(busy_, true);
    const QDate today = db::ticket::today();
    std::optional<db::ticket::Drawn> drawn;
    try {
        // Lines left by a screen of this kind that is gone (closed in the middle of a ticket, or
        // in a copy of the program that was closed or stopped) become part of this ticket.
        db::ticket::adopt(store(), kind_, owner_);
        drawn = db::ticket::draw(store(), kind_, today);
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
        return;
    }
    if (!drawn) {
        msgbox::warning(this, kFailed, QStringLiteral("票号已用完，无法再编新票号，不能登记新票。"));
        return;
    }

    open_ = true;
    setEntryEnabled(true);
    for (widgets::NumberEdit* n : {amount_, price_, wholesale_, retail_, quantity_})
        if (n)
            n->setValue(db::Fixed2());
    clearCombos();
    clearProduct();
    partner_->setFocus(Qt::OtherFocusReason);
    showStaging();
    // The first number of an empty register switches the dates to four-digit years, the date
    // box filled here included.
    if (drawn->first)
        app::Settings::instance().useFourDigitYears();
    number_->setText(drawn->number);
    ticketDate_ = today;
    showDate(today);
    cadd_->setEnabled(false);
    cexit_->setEnabled(false);
    csave_->setEnabled(true);
    ccancel_->setEnabled(true);
}

// ---- the product lookup ----

MovementScreen::Route MovementScreen::routeInUse() const
{
    // The combo that a lookup or the part-number stepping locked shows which one is in use.
    return !code_->isEnabled() && part_->isEnabled() ? Route::ByPart : Route::ByCode;
}

void MovementScreen::lookup(Route route)
{
    if (!open_)
        return;
    widgets::TableComboBox* box = route == Route::ByCode ? code_ : part_;
    const QString typed = box->value().trimmed();
    std::optional<db::Row> product;
    try {
        product = store().findFirst(db::tables::spinfo,
                                    db::Condition::exact(route == Route::ByCode ? db::field::productCode : db::field::partNumber,
                                                         typed));
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
        return;
    }
    if (!product) {
        const MovementProfile::Box& b = route == Route::ByCode ? profile_.codeNotFound : profile_.partNotFound;
        {
            QScopedValueRollback guard(busy_, true);
            msgbox::warning(this, b.title, b.text);
        }
        box->clearValue();
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    fillProduct(*product, route);
}

void MovementScreen::fillProduct(const db::Row& p, Route route)
{
    name_->setText(p.text(db::field::productName));
    model_->setText(p.text(db::field::model));
    unit_->setText(p.text(db::field::unit));
    origin_->setText(p.text(db::field::origin));
    location_->setText(p.text(db::field::location));
    for (QLineEdit* e : {name_, model_, origin_, unit_, location_})
        e->setEnabled(false);
    // The other combo shows the product's part number (or code) and stays locked for the ticket.
    widgets::TableComboBox* other = route == Route::ByCode ? part_ : code_;
    widgets::TableComboBox* used = route == Route::ByCode ? code_ : part_;
    code_->setValue(p.text(db::field::productCode));
    part_->setValue(p.text(db::field::partNumber));
    used->reach(p); // PageDown goes on from the product found
    other->setEnabled(false);
    used->setEnabled(true);
    price_->setValue(p.number(db::field::purchasePrice));
    if (wholesale_) {
        wholesale_->setValue(p.number(db::field::wholesalePrice));
        retail_->setValue(p.number(db::field::retailPrice));
    }
    shownCode_ = p.text(db::field::productCode);
    shownPart_ = p.text(db::field::partNumber).trimmed(); // as a line takes it from the combo
    price_->setFocus(Qt::OtherFocusReason);
}

// ---- the amount ----

void MovementScreen::recomputeAmount()
{
    if (!open_)
        return;
    // An amount beyond "999999.99" is never shown: the box stays empty and the line-entry step
    // refuses the line.
    if (const auto a = db::ticket::amountOf(price_->value(), quantity_->value()))
        amount_->setValue(*a);
    else
        amount_->clear();
    amount_->setEnabled(false);
}

// ---- the line-entry step ----

db::Row MovementScreen::lineFromScreen() const
{
    db::Row r(db::schema::table(kind_.stagingTable));
    r.set(kind_.numberField, number_->text().trimmed());
    r.set(db::field::productCode, code_->value().trimmed());
    r.set(db::field::partNumber, part_->value().trimmed());
    r.set(db::field::productName, name_->text().trimmed());
    r.set(db::field::model, model_->text().trimmed());
    r.set(db::field::origin, origin_->text().trimmed());
    r.set(db::field::location, location_->text().trimmed());
    r.set(db::field::unit, unit_->text().trimmed());
    r.set(db::field::quantity, quantity_->value());
    r.set(db::priceField(kind_.movement), price_->value());
    if (wholesale_) {
        r.set(db::field::wholesalePrice, wholesale_->value());
        r.set(db::field::retailPrice, retail_->value());
    }
    r.set(db::field::amount, amount_->value());
    r.set(kind_.partnerField, partner_->value().trimmed());
    r.set(kind_.dateField, ticketDate_);
    r.set(db::field::ticketOperator, operator_->value().trimmed());
    r.set(db::field::handler, handler_->value().trimmed());
    r.set(db::field::settlement, settlement_->value().trimmed());
    return r;
}

void MovementScreen::enterLine()
{
    QScopedValueRollback guard(busy_, true);
    if (code_->isEnabled())
        code_->setFocus(Qt::OtherFocusReason);
    const db::Row line = lineFromScreen();
    try {
        using Problem = db::ticket::LineCheck::Problem;
        const db::ticket::LineCheck check = db::ticket::checkLine(store(), kind_, line);
        switch (check.problem) {
        case Problem::NoCode:
            msgbox::warning(this, kFailed, QStringLiteral("产品编号不能为空！"));
            return;
        case Problem::NoProduct:
            msgbox::warning(this, kFailed, QStringLiteral("无此产品！"));
            return;
        default:
            break;
        }
        // A line's attributes belong to its code: when the boxes show another product (the code
        // was stepped or typed without Enter), show this one first and stage nothing.
        if (line.text(db::field::productCode) != shownCode_) {
            fillProduct(*check.product, routeInUse());
            return;
        }
        // Entered through the part number, the code is locked and the part number is what is typed:
        // one typed without Enter names another product (or none), looked up first as Enter would.
        if (routeInUse() == Route::ByPart && line.text(db::field::partNumber) != shownPart_) {
            lookup(Route::ByPart);
            return;
        }
        switch (check.problem) {
        case Problem::ZeroQuantity:
            msgbox::warning(this, kFailed, profile_.zeroQuantity);
            return;
        case Problem::AmountTooLarge:
            // As with a quantity of 0, the focus stays where step 1 sent it: the price or the
            // quantity may be the one to change.
            msgbox::warning(this, kFailed, QStringLiteral("金额超出范围！"));
            return;
        default:
            break;
        }
        if (check.shortOfStock && msgbox::question(this, profile_.stockTitle, QStringLiteral("库存数量不足，修改吗？"))) {
            quantity_->setFocus(Qt::OtherFocusReason);
            return;
        }
        db::ticket::stage(store(), kind_, owner_, line);
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
        return;
    }
    showStaging();
    quantity_->setValue(db::Fixed2());
}

// ---- 保存 ----

void MovementScreen::save()
{
    QScopedValueRollback guard(busy_, true);
    try {
        if (db::ticket::stagedCount(store(), kind_, owner_) == 0) {
            msgbox::warning(this, kFailed, profile_.nothingToSave);
            setIdle();
            showStaging();
            return;
        }
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
        return;
    }
    if (!msgbox::question(this, profile_.saveTitle, QStringLiteral("确定要保存吗？"))) {
        setIdle();
        showStaging();
        return;
    }

    db::ticket::Outcome out;
    try {
        out = db::ticket::save(store(), kind_, owner_, [this](const db::ticket::Ask& a) {
            if (a.what == db::ticket::Ask::What::NoStockRow) {
                msgbox::warning(this, kFailed, QStringLiteral("库存中无此商品！"));
                if (code_->isEnabled())
                    code_->setFocus(Qt::OtherFocusReason);
                return false;
            }
            return msgbox::question(this, profile_.stockTitle,
                                    a.staged.text(db::field::productName).trimmed() + QStringLiteral(" 库存数量不足，保存吗？"));
        });
    } catch (const db::Error& e) {
        // Nothing was written; the lines stay staged and the ticket open for another try.
        msgbox::stop(this, kFailed, e.message() + QStringLiteral("\n暂存的商品仍然保留，可稍后再按“保存”。"));
        showStaging();
        return;
    }

    using Status = db::ticket::Outcome::Status;
    switch (out.status) {
    case Status::Empty:
        msgbox::warning(this, kFailed, profile_.nothingToSave);
        setIdle();
        showStaging();
        return;
    case Status::StockChanged:
        msgbox::warning(this, kFailed, stockChangedText());
        showStaging();
        return;
    case Status::StagingChanged:
        msgbox::warning(this, kFailed, stagingChangedText());
        showStaging();
        return;
    case Status::NoFreeNumber:
        msgbox::warning(this, kFailed, noFreeNumberText());
        showStaging();
        return;
    case Status::Saved:
        break;
    }
    for (const auto& r : out.renumbered) {
        if (r.from == number_->text().trimmed())
            number_->setText(r.to);
        msgbox::warning(this, QStringLiteral("票号已更改"), renumberedText(r.from, r.to));
    }
    msgbox::warning(this, QStringLiteral("操作成功！"), QStringLiteral("数据保存完毕！"));
    showRegister();
    setIdle();
    // Between tickets the line tells what the ticket just saved came to.
    totals_->setText(totalsText(QStringLiteral("已保存：共"), out.saved));
}

// ---- 取消 ----

void MovementScreen::cancel()
{
    QScopedValueRollback guard(busy_, true);
    if (!msgbox::question(this, QStringLiteral("产品管理"), QStringLiteral("数据没有保存，要取消操作吗？")))
        return;
    try {
        db::ticket::cancel(store(), kind_, owner_);
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
        return;
    }
    setIdle();
    switch (profile_.cancelClears) {
    case MovementProfile::CancelClears::Everything:
        for (widgets::NumberEdit* n : {amount_, price_, wholesale_, retail_, quantity_})
            if (n)
                n->setValue(db::Fixed2());
        clearProduct();
        number_->clear();
        showDate(QDate());
        clearCombos();
        break;
    case MovementProfile::CancelClears::ProductAndPartners:
        clearProduct();
        clearCombos();
        break;
    case MovementProfile::CancelClears::Nothing:
        break;
    }
    showRegister();
}

} // namespace form

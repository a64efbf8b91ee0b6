#include "form/labelprint.h"

#include "database/error.h"
#include "database/store.h"
#include "form/recordscreen.h"
#include "form/spmanage.h"
#include "report/document.h"
#include "report/labelrows.h"
#include "report/output.h"
#include "report/previewwindow.h"
#include "report/progressdialog.h"
#include "widgets/grid.h"
#include "widgets/lazytablemodel.h"
#include "widgets/msgbox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace form {

namespace {

const QString kFailed = QStringLiteral("操作失败！");
const QString kInfo = QStringLiteral("信息窗口");
const QString kNoCondition = QStringLiteral("请输入查询条件！");

const db::TableDef& goods()
{
    return db::schema::table(db::tables::spinfo);
}

// One label for each whole unit in stock, a part of a unit counting as one; none without stock.
int stockCopies(db::Store& store, const db::Row& product)
{
    const std::optional<db::Row> stock =
        store.findFirst(db::tables::kc, db::Condition::exact("产品编号", product.text("产品编号")));
    if (!stock)
        return 0;
    const db::Fixed2 q = stock->number("库存数量");
    if (q.cents() <= 0)
        return 0;
    const qint64 units = (q.cents() + 99) / 100;
    return int(std::min<qint64>(units, 1000000));
}

// A range's ends find their goods whatever the case and the width of the letters, digits and signs
// typed: "sp00002" and "ＳＰ００００２" (a Chinese input method left in full-width) end the same range
// as "SP00002". The stroke order tells these forms apart only after everything else is equal, a
// half-width small letter first of its forms and a full-width capital last: so the first end is
// looked for in its first form and the last end in its last, and every form of each end lies
// within the range.
QChar halfWidth(QChar c)
{
    if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
        return QChar(char16_t(c.unicode() - 0xFEE0));
    return c.unicode() == 0x3000 ? QChar(u' ') : c;
}

QString firstForm(const QString& end)
{
    QString out = end;
    for (QChar& c : out) {
        c = halfWidth(c);
        if (c.unicode() < 0x80)
            c = c.toLower();
    }
    return out;
}

QString lastForm(const QString& end)
{
    QString out = end;
    for (QChar& c : out) {
        c = halfWidth(c);
        if (c.unicode() == 0x20)
            c = QChar(char16_t(0x3000));
        else if (c.unicode() > 0x20 && c.unicode() < 0x7F)
            c = QChar(char16_t(c.toUpper().unicode() + 0xFEE0));
    }
    return out;
}

} // namespace

LabelPrint::LabelPrint(db::Store& store, QWidget* mainWindow)
    : Screen(store, mainWindow, QStringLiteral("商品标签打印"))
{
    setObjectName(kFormName);
    build();
    connect(query_, &QPushButton::clicked, this, &LabelPrint::query);
    connect(preview_, &QPushButton::clicked, this, &LabelPrint::preview);
    connect(print_, &QPushButton::clicked, this, &LabelPrint::print);
    connect(exit_, &QPushButton::clicked, this, &QWidget::close);
    connect(layout_, &QComboBox::currentIndexChanged, this, &LabelPrint::layoutChosen);
    for (QRadioButton* b : {byCondition_, byCodes_, byLocations_})
        connect(b, &QRadioButton::toggled, this, &LabelPrint::selectionChosen);
    connect(copiesEach_, &QRadioButton::toggled, copies_, &QWidget::setEnabled);
    layoutChosen();
    selectionChosen();
    preview_->setEnabled(false);
    print_->setEnabled(false);
    centre();
}

void LabelPrint::build()
{
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(88, 30);
        b->setAutoDefault(true); // Enter on a focused button presses it
        return b;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(120);
        return e;
    };
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(10);

    // The layouts of the report folder that are label layouts.
    layout_ = new QComboBox(this);
    layout_->setObjectName(QStringLiteral("labelLayout"));
    for (const auto& [name, title] : report::labelLayouts(goods())) {
        layoutNames_.push_back(name);
        int distinct = -1;
        try {
            distinct = report::Layout::load(report::layoutFile(name), goods()).labels->distinct;
        } catch (const report::LayoutError&) {
        }
        layoutDistinct_.push_back(distinct);
        layout_->addItem(title);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(label(QStringLiteral("标签格式："), layout_));
    top->addWidget(layout_, 1);
    page->addLayout(top);

    // Which goods: three ways, the first the goods screen's own search.
    auto* which = new QGroupBox(QStringLiteral("选择商品"), this);
    auto* grid = new QGridLayout(which);
    grid->setHorizontalSpacing(8);
    byCondition_ = new QRadioButton(QStringLiteral("按查询条件："), which);
    byCondition_->setObjectName(QStringLiteral("byCondition"));
    column_ = new QComboBox(this);
    column_->setObjectName(QStringLiteral("searchColumn"));
    column_->addItems(SpManage::profile().searchColumns);
    operator_ = new QComboBox(this);
    operator_->setObjectName(QStringLiteral("searchOperator"));
    operator_->setAccessibleName(QStringLiteral("比较方式"));
    operator_->addItems({QStringLiteral("like"), QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<")});
    operator_->setCurrentIndex(-1);
    text_ = edit("searchText");
    text_->setAccessibleName(QStringLiteral("查询内容"));
    grid->addWidget(byCondition_, 0, 0);
    auto* condition = new QHBoxLayout;
    condition->addWidget(column_);
    condition->addWidget(operator_);
    condition->addWidget(text_, 1);
    grid->addLayout(condition, 0, 1, 1, 4);

    byCodes_ = new QRadioButton(QStringLiteral("按编号范围："), which);
    byCodes_->setObjectName(QStringLiteral("byCodes"));
    codeFrom_ = edit("codeFrom");
    codeTo_ = edit("codeTo");
    grid->addWidget(byCodes_, 1, 0);
    grid->addWidget(label(QStringLiteral("从"), codeFrom_), 1, 1);
    grid->addWidget(codeFrom_, 1, 2);
    grid->addWidget(label(QStringLiteral("到"), codeTo_), 1, 3);
    grid->addWidget(codeTo_, 1, 4);

    byLocations_ = new QRadioButton(QStringLiteral("按货位："), which);
    byLocations_->setObjectName(QStringLiteral("byLocations"));
    locationFrom_ = edit("locationFrom");
    locationTo_ = edit("locationTo");
    grid->addWidget(byLocations_, 2, 0);
    grid->addWidget(label(QStringLiteral("从"), locationFrom_), 2, 1);
    grid->addWidget(locationFrom_, 2, 2);
    grid->addWidget(label(QStringLiteral("到"), locationTo_), 2, 3);
    grid->addWidget(locationTo_, 2, 4);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);
    auto* ways = new QButtonGroup(this);
    for (QRadioButton* b : {byCondition_, byCodes_, byLocations_})
        ways->addButton(b);
    byCondition_->setChecked(true);

    query_ = button("cquery", QStringLiteral("查询"));
    auto* queryRow = new QVBoxLayout;
    queryRow->addStretch(1);
    queryRow->addWidget(query_);
    auto* whichRow = new QHBoxLayout;
    whichRow->addWidget(which, 1);
    whichRow->addLayout(queryRow);
    page->addLayout(whichRow);

    // What each label carries and how many of them.
    auto* how = new QHBoxLayout;
    how->setSpacing(8);
    barcode_ = new QComboBox(this);
    barcode_->setObjectName(QStringLiteral("barcodeField"));
    barcode_->addItems({QStringLiteral("产品编号"), QStringLiteral("零件号")});
    how->addWidget(label(QStringLiteral("条码内容："), barcode_));
    how->addWidget(barcode_);
    how->addSpacing(24);
    copiesEach_ = new QRadioButton(QStringLiteral("每种印"), this);
    copiesEach_->setObjectName(QStringLiteral("copiesEach"));
    copies_ = new QSpinBox(this);
    copies_->setObjectName(QStringLiteral("copies"));
    copies_->setRange(1, 999);
    copies_->setValue(1);
    copies_->setAccessibleName(QStringLiteral("每种印的张数"));
    copiesByStock_ = new QRadioButton(QStringLiteral("按库存数量（每件一张）"), this);
    copiesByStock_->setObjectName(QStringLiteral("copiesByStock"));
    auto* copyWays = new QButtonGroup(this);
    copyWays->addButton(copiesEach_);
    copyWays->addButton(copiesByStock_);
    copiesEach_->setChecked(true);
    how->addWidget(new QLabel(QStringLiteral("份数："), this));
    how->addWidget(copiesEach_);
    how->addWidget(copies_);
    how->addWidget(new QLabel(QStringLiteral("张"), this));
    how->addSpacing(12);
    how->addWidget(copiesByStock_);
    how->addStretch(1);
    page->addLayout(how);

    grid_ = new widgets::Grid(this);
    grid_->setObjectName(QStringLiteral("Grid1"));
    grid_->setMinimumHeight(240);
    page->addWidget(grid_, 1);

    auto* out = new QHBoxLayout;
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("selectedCount"));
    out->addWidget(count_);
    countLater_ = new QTimer(this);
    countLater_->setSingleShot(true);
    countLater_->setInterval(50);
    connect(countLater_, &QTimer::timeout, this, &LabelPrint::showCount);
    out->addStretch(1);
    preview_ = button("cpreview", QStringLiteral("打印预览"));
    print_ = button("cprint", QStringLiteral("打印"));
    exit_ = button("cexit", QStringLiteral("退出"));
    out->addWidget(preview_);
    out->addWidget(print_);
    out->addWidget(exit_);
    page->addLayout(out);

    // Enter in a box of the selection runs the 查询, as a search's Enter leads to it.
    for (QLineEdit* e : {text_, codeFrom_, codeTo_, locationFrom_, locationTo_})
        connect(e, &QLineEdit::returnPressed, this, [this] { query_->setFocus(Qt::OtherFocusReason); });

    const std::vector<QWidget*> order{layout_, byCondition_, column_, operator_, text_, byCodes_, codeFrom_, codeTo_,
                                      byLocations_, locationFrom_, locationTo_, query_, barcode_, copiesEach_, copies_,
                                      copiesByStock_, grid_, preview_, print_, exit_};
    for (size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

QSize LabelPrint::sizeHint() const
{
    // Room for the selection's list: the goods screen's columns, a dozen rows of them.
    return {980, 640};
}

bool LabelPrint::distinctLayout() const
{
    const int i = layout_->currentIndex();
    return i >= 0 && layoutDistinct_[size_t(i)] >= 0;
}

void LabelPrint::layoutChosen()
{
    // A location's label carries the location: no part number, and no stock of its own.
    const bool locations = distinctLayout();
    barcode_->setEnabled(!locations);
    copiesByStock_->setEnabled(!locations);
    if (locations && copiesByStock_->isChecked())
        copiesEach_->setChecked(true);
}

void LabelPrint::selectionChosen()
{
    for (QWidget* w : {static_cast<QWidget*>(column_), static_cast<QWidget*>(operator_), static_cast<QWidget*>(text_)})
        w->setEnabled(byCondition_->isChecked());
    for (QWidget* w : {codeFrom_, codeTo_})
        w->setEnabled(byCodes_->isChecked());
    for (QWidget* w : {locationFrom_, locationTo_})
        w->setEnabled(byLocations_->isChecked());
}

void LabelPrint::query()
{
    db::Condition where;
    std::string_view order = "产品编号";
    auto range = [&](std::string_view field, QLineEdit* from, QLineEdit* to) -> bool {
        const QString a = from->text().trimmed(), b = to->text().trimmed();
        if (a.isEmpty() && b.isEmpty()) {
            msgbox::warning(this, kFailed, kNoCondition);
            from->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // Either end may be left open.
        if (!a.isEmpty())
            where = db::Condition::notBefore(field, firstForm(a));
        if (!b.isEmpty()) {
            const db::Condition last = db::Condition::notAfter(field, lastForm(b));
            where = a.isEmpty() ? last : where && last;
        }
        return true;
    };
    if (byCondition_->isChecked()) {
        const QString op = operator_->currentText().trimmed();
        const QString text = text_->text().trimmed();
        if (op.isEmpty() || text.isEmpty()) {
            msgbox::warning(this, kFailed, kNoCondition);
            (op.isEmpty() ? static_cast<QWidget*>(operator_) : text_)->setFocus(Qt::OtherFocusReason);
            return;
        }
        const QString columnName = column_->currentText();
        std::string_view field;
        for (const db::FieldDef& f : goods().fields)
            if (f.qname() == columnName)
                field = f.name;
        where = searchCondition(SpManage::profile().searchRules, field, op, text);
    } else if (byCodes_->isChecked()) {
        if (!range("产品编号", codeFrom_, codeTo_))
            return;
    } else {
        if (!range("货位", locationFrom_, locationTo_))
            return;
        order = "货位";
    }
    try {
        result_ = store().select(db::tables::spinfo, where, db::Order::by(order));
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
        return;
    }
    where_ = where;
    order_ = order;
    grid_->rows()->showResult(result_);
    const bool found = !result_.isEmpty();
    preview_->setEnabled(found);
    print_->setEnabled(found);
    if (!found) {
        countLater_->stop();
        count_->setText(QString());
        msgbox::warning(this, kInfo, QStringLiteral("产品不存在"));
        return;
    }
    showCount();
    preview_->setFocus(Qt::OtherFocusReason);
}

// The count of a large selection is shown once the set is gathered in the background (every one
// of 100,000 goods: 0.1 s on a data directory, a second on a server), so that the list and
// 打印预览 are there at once.
void LabelPrint::showCount()
{
    if (!result_.complete()) {
        count_->setText(QString());
        countLater_->start();
        return;
    }
    try {
        count_->setText(QStringLiteral("已选 %1 种商品").arg(result_.count()));
    } catch (const db::Error&) {
        // The selection's gathering stopped before its end: no count is shown for it (the list,
        // which shows the same set, tells the user).
        count_->setText(QString());
    }
}

std::shared_ptr<report::Document> LabelPrint::document()
{
    const int chosen = layout_->currentIndex();
    if (chosen < 0) {
        msgbox::stop(this, kFailed, QStringLiteral("报表文件夹中没有标签格式文件，无法打印标签。"));
        return nullptr;
    }
    try {
        report::Layout layout = report::Layout::load(report::layoutFile(layoutNames_[size_t(chosen)]), goods());
        if (!layout.labels) // the file was changed since the screen opened
            throw report::LayoutError(QStringLiteral("报表格式文件 %1 不是标签格式。").arg(layout.file));
        report::LabelSheet& sheet = *layout.labels;
        const bool locations = sheet.distinct >= 0;
        // The product label's barcode carries the part number where the user chose it.
        if (!locations && barcode_->currentIndex() == 1)
            for (report::LabelItem& item : sheet.items)
                if (item.kind == report::LabelItem::Kind::Barcode && item.field == goods().indexOf("产品编号"))
                    item.field = goods().indexOf("零件号");
        // The labels of a field's values need the goods in that field's order.
        db::ResultSet rows = result_;
        const std::string_view wanted = locations ? goods().fields[size_t(sheet.distinct)].name : order_;
        if (wanted != order_)
            rows = store().select(db::tables::spinfo, where_, db::Order::by(wanted));
        report::LabelRows::Copies copies;
        if (!locations && copiesByStock_->isChecked())
            copies = [&store = store()](const db::Row& r) { return stockCopies(store, r); };
        else
            copies = [n = copies_->value()](const db::Row&) { return n; };
        auto labels = std::make_shared<report::LabelRows>(std::make_shared<report::ResultRows>(rows), copies, sheet.distinct);
        report::Letterhead head;
        head.printDate = QDate::currentDate();
        auto doc = std::make_shared<report::Document>(std::move(layout), std::move(head), labels);
        // A selection whose goods get no label at all prints nothing.
        if (doc->pages().page(1)->bands.empty()) {
            msgbox::warning(this, kInfo,
                            locations ? QStringLiteral("所选的商品都没有货位，没有要印的货位标签。")
                                      : QStringLiteral("所选的商品都没有库存，没有要印的标签。"));
            return nullptr;
        }
        return doc;
    } catch (const report::LayoutError& e) {
        msgbox::stop(this, kFailed, e.message() + QStringLiteral("\n标签没有打印。"));
    } catch (const db::Error& e) {
        msgbox::stop(this, kFailed, e.message());
    }
    return nullptr;
}

void LabelPrint::preview()
{
    const std::shared_ptr<report::Document> doc = document();
    if (!doc)
        return;
    report::PreviewWindow::open(this, doc, report::ExportTable::of(goods(), doc->layout().title));
}

void LabelPrint::print()
{
    report::printWithProgress(this, windowTitle(), [this] { return document(); });
}

} // namespace form

/*
 * Fills a store with known register and stock lines, builds report documents from them, and drives
 * a report screen by mouse and keyboard events. The add methods for both registers go through one
 * helper that takes its field names from the kind of movement, and date and amount are worked out
 * from the ticket number, quantity and price. A document is put together from the layout, the
 * letterhead and the sorted rows. The screen driver keeps a pointer that becomes null when the
 * window is destroyed, so its other methods may be called only while the window exists.
 */
#include "fixture.h"

#include "database/ticket.h"
#include "form/chukureports.h"
#include "form/kcreports.h"
#include "form/rukureports.h"
#include "report/previewwindow.h"
#include "session/setting.h"
#include "widgets/dateedit.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace reports_test {

// The text must be a valid number in Latin-1, as the result is unwrapped at once.
db::Fixed2 num(const char* text)
{
    return db::Fixed2::parse(QString::fromLatin1(text)).value();
}

const form::ReportProfile& chuku() { return form::chukureports::profile(); }
const form::ReportProfile& ruku() { return form::rukureports::profile(); }
const form::ReportProfile& kucun() { return form::kcreports::profile(); }

// Day and sequence are padded with zeros: "ckd", 12 and 1 give 2003-07-12ckd0001. The first ten
// characters are thus always a date that addLine can read back, and tickets with the same letters
// sort by day and then by sequence.
QString ticket(const char* letters, int day, int sequence)
{
    return QStringLiteral("2003-07-%1%2%3").arg(day, 2, 10, QLatin1Char('0')).arg(QLatin1String(letters)).arg(sequence, 4, 10, QLatin1Char('0'));
}

// ---- the screen ----

Screen::Screen(db::Store& store, const form::ReportProfile& p) : w_(new form::ReportScreen(store, nullptr, p))
{
    // The window may be destroyed before this object is, for instance by closeWindow. Clearing the
    // pointer keeps the destructor from deleting it twice and lets closed() tell.
    QObject::connect(w_, &QObject::destroyed, [this] { w_ = nullptr; });
    w_->show();
    w_->activateWindow();
    // Widgets get the keyboard focus only in the active window, and the key and focus steps below
    // depend on it.
    QApplication::setActiveWindow(w_);
}

Screen::~Screen()
{
    delete w_;
}

QPushButton* Screen::button(const char* name) const
{
    // Looks only at direct children, so that a button of the same name deeper down, as in a
    // preview window, is not taken.
    auto* b = w_->findChild<QPushButton*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    EXPECT_NE(b, nullptr) << name;
    return b;
}

widgets::DateEdit* Screen::start() const { return w_->findChild<widgets::DateEdit*>(QStringLiteral("startDate")); }
widgets::DateEdit* Screen::end() const { return w_->findChild<widgets::DateEdit*>(QStringLiteral("endDate")); }
QComboBox* Screen::condition() const { return w_->findChild<QComboBox*>(QStringLiteral("condition")); }
widgets::Grid* Screen::grid() const { return w_->findChild<widgets::Grid*>(QStringLiteral("Grid1")); }

QStringList Screen::listed(int fields) const
{
    QStringList out;
    // Reads the model rather than the painted cells, so rows scrolled out of view are listed too.
    QAbstractItemModel* m = grid()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < fields; ++c)
            cells << m->index(r, c).data().toString();
        out << cells.join(u'|');
    }
    return out;
}

QWidget* Screen::focused() const
{
    return QApplication::focusWidget();
}

void Screen::click(const char* name)
{
    QPushButton* b = button(name);
    // A failed ASSERT leaves only this method; the calling test goes on.
    ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
    // A click takes the focus first, as the mouse does.
    b->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(b, Qt::LeftButton);
}

void Screen::focus(QWidget* w)
{
    // Another window, such as a preview, may have become active since, so the screen is activated
    // again before the focus is set. Pending events are then handled so that the check sees the
    // final state.
    w_->activateWindow();
    QApplication::setActiveWindow(w_);
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
}

void Screen::typeDate(widgets::DateEdit* box, const QString& digits)
{
    focus(box);
    // Empties the box first, then puts the cursor at the start without selecting, so that the
    // digits fill it from its first place.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    box->home(false);
    QTest::keyClicks(box, digits);
}

void Screen::choose(int index)
{
    QComboBox* c = condition();
    focus(c);
    // Takes at most four steps, one key each, looking at the current entry again every time. A
    // place that cannot be reached ends in the failed check below and not in an endless loop.
    for (int guard = 0; guard < 4 && c->currentIndex() != index; ++guard)
        QTest::keyClick(c, c->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(c->currentIndex(), index);
}

QList<report::PreviewWindow*> Screen::previews() const
{
    // Carries out deletions still waiting from deleteLater, so that a preview already on its way
    // out is not counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w_->findChildren<report::PreviewWindow*>();
}

void Screen::closeWindow()
{
    w_->close();
    QApplication::processEvents();
    // processEvents alone does not carry out deferred deletions here, so they are sent by hand; if
    // closing deletes the window, closed() is true on return.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- fixture ----

void Fixture::SetUp()
{
    // The settings are one object for the whole process, so they are reset before and after each
    // test.
    app::Settings::instance().resetForNewRun();
    store().update(db::tables::bdwdy, db::Condition(),
                   {{"单位名称", [](const db::Row&) { return db::Value(QStringLiteral("顺达汽车配件有限公司")); }},
                    {"地址", [](const db::Row&) { return db::Value(QStringLiteral("长春市南关区人民大街 1234 号")); }},
                    {"电话", [](const db::Row&) { return db::Value(QStringLiteral("0431-8888 6666")); }}});
}

void Fixture::TearDown()
{
    app::Settings::instance().resetForNewRun();
}

namespace {

void addLine(db::Store& store, const db::ticket::Kind& k, const QString& number, const char* code, const char* name,
             const char* qty, const char* price, const QString& partner)
{
    db::Row r(db::schema::table(k.registerTable));
    r.set(k.numberField, number);
    r.set("产品编号", QString::fromUtf8(code));
    // SP00001 gives 0001-0012.
    r.set("零件号", QStringLiteral("%1-0012").arg(QString::fromUtf8(code).right(4)));
    r.set("产品名称", QString::fromUtf8(name));
    r.set("车型", QStringLiteral("解放CA141"));
    r.set("产地", QStringLiteral("长春"));
    r.set("货位", QStringLiteral("A-01"));
    r.set("单位", QStringLiteral("个"));
    r.set("数量", num(qty));
    r.set(db::priceField(k.movement), num(price));
    // Kept consistent with quantity and price: 2.00 at 1234.50 gives 2469.00.
    r.set("金额", num(qty).times(num(price)));
    r.set(k.partnerField, partner);
    r.set(k.dateField, db::date::fromStorage(number.left(10)));
    r.set("操作员", QStringLiteral("张明"));
    r.set("经手人", QStringLiteral("李明"));
    r.set("结算方式", QStringLiteral("现金"));
    store.insert(r);
}

} // namespace

void Fixture::addOut(const QString& ticket, const char* code, const char* name, const char* qty, const char* price, const QString& customer)
{
    addLine(store(), db::ticket::Kind::of(db::Movement::StockOut), ticket, code, name, qty, price, customer);
}

void Fixture::addIn(const QString& ticket, const char* code, const char* name, const char* qty, const char* price, const QString& supplier)
{
    addLine(store(), db::ticket::Kind::of(db::Movement::StockIn), ticket, code, name, qty, price, supplier);
}

void Fixture::addStock(const char* code, const char* name, const char* qty, const char* price)
{
    store().insertNamed(db::tables::kc, {{"产品编号", QString::fromUtf8(code)},
                                         {"零件号", QStringLiteral("%1-0012").arg(QString::fromUtf8(code).right(4))},
                                         {"产品名称", QString::fromUtf8(name)},
                                         {"车型", QStringLiteral("解放CA141")},
                                         {"产地", QStringLiteral("长春")},
                                         {"货位", QStringLiteral("A-01")},
                                         {"单位", QStringLiteral("个")},
                                         {"库存数量", num(qty)},
                                         {"进价", num(price)},
                                         {"库存金额", num(qty).times(num(price))}});
}

std::shared_ptr<report::Document> Fixture::document(const form::ReportProfile& p, const db::Condition& where)
{
    const db::TableDef& t = db::schema::table(p.table);
    report::Layout layout = report::Layout::load(report::layoutFile(p.layout), t);
    // The letterhead needs the layout, so it is read before the layout is moved into the document.
    // The fixed date keeps the output the same on whatever day the tests run.
    report::Letterhead head = report::Letterhead::read(store(), layout, QDate(2003, 7, 31));
    auto rows = std::make_shared<report::ResultRows>(store().select(p.table, where, db::Order::by(p.orderField)));
    return std::make_shared<report::Document>(std::move(layout), std::move(head), rows);
}

} // namespace reports_test

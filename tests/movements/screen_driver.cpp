/*
 * Drives a movement window from tests by real focus changes, clicks and key presses, and fills the
 * database those tests run on. Screen finds widgets by object name at each call and builds its
 * larger steps from smaller ones: line runs a lookup, an optional price and a quantity, and each
 * of these goes through focus first. Fixture's SetUp has to run before a derived fixture adds
 * goods or stock, since it resets the settings, fixes the day and inserts the suppliers, customers
 * and staff.
 */
#include "screen_driver.h"

#include "form/chukudj.h"
#include "form/chukuth.h"
#include "widgets/numberedit.h"
#include "form/rukudj.h"
#include "form/rukuth.h"
#include "widgets/tablecombo.h"
#include "session/setting.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace movements_test {

const form::MovementProfile& rukudj() { return form::rukudj::profile(); }
const form::MovementProfile& chukudj() { return form::chukudj::profile(); }
const form::MovementProfile& chukuth() { return form::chukuth::profile(); }
const form::MovementProfile& rukuth() { return form::rukuth::profile(); }
std::vector<const form::MovementProfile*> allScreens() { return {&rukudj(), &chukudj(), &chukuth(), &rukuth()}; }

// The parse result is unwrapped without a check, so the text has to be a well-formed number such
// as "5.00".
db::Fixed2 num(const char* text)
{
    return db::Fixed2::parse(QString::fromLatin1(text)).value();
}

Screen::Screen(db::Store& store, const form::MovementProfile& p) : w_(new form::MovementScreen(store, nullptr, p))
{
    // A window that deletes itself on close clears the pointer here, which is what closed()
    // reports. The lambda holds this Screen's address, so a Screen has to stay where it was built.
    QObject::connect(w_, &QObject::destroyed, [this] { w_ = nullptr; });
    w_->show();
    w_->activateWindow();
    QApplication::setActiveWindow(w_);
}

Screen::~Screen()
{
    // Does nothing after closeWindow, because the destroyed handler has already set the pointer to
    // null.
    delete w_;
}

QPushButton* Screen::button(const char* name) const
{
    auto* b = w_->findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

widgets::TableComboBox* Screen::combo(const char* name) const
{
    auto* c = w_->findChild<widgets::TableComboBox*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

QLineEdit* Screen::text(const char* name) const
{
    auto* t = w_->findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_NE(t, nullptr) << name;
    return t;
}

widgets::NumberEdit* Screen::number(const char* name) const
{
    auto* t = w_->findChild<widgets::NumberEdit*>(QString::fromLatin1(name));
    EXPECT_NE(t, nullptr) << name;
    return t;
}

widgets::NumberEdit* Screen::price() const { return number("Text9"); }
// The profile decides which box holds the quantity: Text12 on a screen with three prices, Text10
// otherwise.
widgets::NumberEdit* Screen::quantity() const { return number(w_->profile().threePrices ? "Text12" : "Text10"); }
widgets::NumberEdit* Screen::amount() const { return number("Text8"); }

void Screen::click(const char* name)
{
    // A disabled button fails the test here; a click sent to it would be ignored and the failure
    // would show up somewhere later.
    QPushButton* b = button(name);
    ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
    // A click takes the focus first, as the mouse does.
    b->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(b, Qt::LeftButton);
}

void Screen::focus(QWidget* w)
{
    // Tests keep several screens open at once, and only the active window can own the
    // application's focus widget, so this window is activated again each time.
    w_->activateWindow();
    QApplication::setActiveWindow(w_);
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents(); // a box entered selects its text on the next turn of the loop
    QWidget* f = QApplication::focusWidget();
    ASSERT_EQ(f, w) << w->objectName().toStdString() << " wanted, focus on "
                    << (f ? f->objectName().toStdString() + " " + f->metaObject()->className() : std::string("nothing"));
}

void Screen::type(QWidget* w, const QString& ascii)
{
    focus(w);
    // With the old text selected, the first key replaces it; without this the new characters would
    // join what the box already holds.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
    QTest::keyClicks(w, ascii);
}

void Screen::lookupCode(const QString& code)
{
    focus(combo("Combo1"));
    // The text is set whole, replacing what was there, and only Enter arrives as a key, so the
    // lookup runs once on the complete code.
    combo("Combo1")->setEditText(code);
    QTest::keyClick(combo("Combo1"), Qt::Key_Return);
}

void Screen::lookupPart(const QString& part)
{
    focus(combo("Combo2"));
    combo("Combo2")->setEditText(part);
    QTest::keyClick(combo("Combo2"), Qt::Key_Return);
}

void Screen::enterQuantity(const char* qty)
{
    type(quantity(), QString::fromLatin1(qty));
    // The line is staged as the focus leaves the box, so typing the quantity alone would stage
    // nothing.
    QTest::keyClick(quantity(), Qt::Key_Tab);
}

void Screen::line(const QString& code, const char* qty, const char* price)
{
    // The lookup comes first because it fills in the product's price: SP00001 with quantity 3 and
    // no price given comes to 15.00. A price typed earlier would be overwritten.
    lookupCode(code);
    if (price)
        type(this->price(), QString::fromLatin1(price));
    enterQuantity(qty);
}

void Screen::closeWindow()
{
    // Plain event processing leaves deferred deletes pending, so they are sent explicitly below.
    // Afterwards the pointer is null and only closed() may still be asked.
    w_->close();
    QApplication::processEvents();
    // Deleted on close (the deferred delete needs a turn of the loop).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- fixture ----

void Fixture::SetUp()
{
    app::Settings::instance().resetForNewRun();
    // Ticket numbers contain the day, so a fixed one lets tests compare whole numbers.
    db::ticket::setClock([] { return QDate(2003, 7, 17); });
    store().insertNamed(db::tables::gys, {{"供应商编号", QStringLiteral("GYS00001")}, {"供应商全称", QStringLiteral("东风汽配供应公司")}});
    store().insertNamed(db::tables::gys, {{"供应商编号", QStringLiteral("GYS00002")}, {"供应商全称", QStringLiteral("华南配件批发部")}});
    store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}, {"客户全称", QStringLiteral("城东运输公司")}});
    store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00002")}, {"客户全称", QStringLiteral("顺达汽修厂")}});
    store().insertNamed(db::tables::yginfo, {{"员工编号", QStringLiteral("YG00001")}, {"员工姓名", QStringLiteral("李明")}});
    store().insertNamed(db::tables::yginfo, {{"员工编号", QStringLiteral("YG00002")}, {"员工姓名", QStringLiteral("王芳")}});
}

void Fixture::TearDown()
{
    // The clock and the settings are shared by the whole process, so both are put back for the
    // next test.
    db::ticket::setClock({});
    app::Settings::instance().resetForNewRun();
}

void Fixture::addProduct(const Product& p)
{
    store().insertNamed(db::tables::spinfo, {{"产品编号", QString::fromUtf8(p.code)},
                                             {"零件号", QString::fromUtf8(p.part)},
                                             {"产品名称", QString::fromUtf8(p.name)},
                                             {"单位", QStringLiteral("个")},
                                             {"车型", QStringLiteral("解放CA141")},
                                             {"产地", QStringLiteral("长春")},
                                             {"货位", QStringLiteral("A-01")},
                                             {"进价", num(p.cost)},
                                             {"批发价", num(p.wholesale)},
                                             {"零售价", num(p.retail)}});
}

void Fixture::addGoods()
{
    // The first and third products share a part number, and a search by it finds SP00001 because
    // that one is stored first.
    addProduct({"SP00001", "1601-00012", "离合器片", "5.00", "6.50", "8.00"});
    addProduct({"SP00002", "3501-00120", "刹车片", "8.00", "9.50", "12.00"});
    addProduct({"SP00003", "1601-00012", "离合器压盘", "20.00", "24.00", "30.00"});
}

void Fixture::setStock(const char* code, const char* qty, const char* price)
{
    // Adds a row and does not update one, so tests empty the table before setting the same code
    // again. The stock amount is derived: 50.00 at 8.00 gives 400.00.
    store().insertNamed(db::tables::kc, {{"产品编号", QString::fromLatin1(code)},
                                         {"产品名称", QStringLiteral("库存名")},
                                         {"库存数量", num(qty)},
                                         {"进价", num(price)},
                                         {"库存金额", num(qty).times(num(price))}});
}

std::optional<db::Row> Fixture::stock(const char* code)
{
    return store().findFirst(db::tables::kc, db::Condition::exact("产品编号", QString::fromLatin1(code)));
}

void Fixture::addTicket(const db::ticket::Kind& k, const QString& number, const char* code)
{
    // The ticket's date is read from the first ten characters of its number, so the number has to
    // begin with a date in storage form.
    store().insertNamed(k.registerTable, {{k.numberField, number}, {"产品编号", QString::fromLatin1(code)},
                                          {"数量", num("1")}, {k.dateField, db::date::fromStorage(number.left(10))}});
}

} // namespace movements_test

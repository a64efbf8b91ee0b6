/*
 * Drives an enquiry screen the way a user does and reads back what it shows. Widgets are looked up
 * by object name, worked mostly through simulated mouse and key events, and read through their
 * state, their text or the grid's model. A test puts rows into the store through the fixture, then
 * has it open a screen for one of the register profiles; the driver it gets back shows that screen
 * and deletes it at the end.
 */
#include "driver.h"

#include "form/chukuquery.h"
#include "form/ckthquery.h"
#include "form/rkthquery.h"
#include "form/rukuquery.h"
#include "session/setting.h"
#include "widgets/dateedit.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace enquiries_test {

const form::RegisterQueryProfile& rukuquery() { return form::rukuquery::profile(); }
const form::RegisterQueryProfile& chukuquery() { return form::chukuquery::profile(); }
const form::RegisterQueryProfile& ckthquery() { return form::ckthquery::profile(); }
const form::RegisterQueryProfile& rkthquery() { return form::rkthquery::profile(); }
// The list holds addresses of the profiles, so each profile() must return a reference to an object
// that outlives the list.
std::vector<const form::RegisterQueryProfile*> registerQueries() { return {&rukuquery(), &chukuquery(), &ckthquery(), &rkthquery()}; }

Driver::Driver(form::Screen* screen) : screen_(screen)
{
    screen_->show();
    screen_->activateWindow();
    // activateWindow only asks the window system, whereas this tells Qt directly; keyboard focus
    // works only in the active window.
    QApplication::setActiveWindow(screen_);
}

Driver::~Driver()
{
    delete screen_.data();
}

// Finds the button by type and name at any depth. A missing one is recorded as a failure under its
// name, but the test goes on and null is returned, as in the combo, check and date lookups.
QPushButton* Driver::button(const char* name) const
{
    auto* b = screen_->findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

void Driver::click(const char* name)
{
    QTest::mouseClick(button(name), Qt::LeftButton);
}

// Gives one sign per button in the order first, previous, next, last: "++--" means that only the
// first two are enabled.
QString Driver::nav() const
{
    QString s;
    for (const char* n : {"firstButton", "previousButton", "nextButton", "lastButton"})
        s += button(n)->isEnabled() ? u'+' : u'-';
    return s;
}

QComboBox* Driver::combo(const char* name) const
{
    auto* c = screen_->findChild<QComboBox*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

QLineEdit* Driver::searchText() const
{
    return screen_->findChild<QLineEdit*>(QStringLiteral("searchText"));
}

QCheckBox* Driver::check(const char* name) const
{
    auto* c = screen_->findChild<QCheckBox*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

widgets::DateEdit* Driver::date(const char* name) const
{
    auto* d = screen_->findChild<widgets::DateEdit*>(QString::fromLatin1(name));
    EXPECT_NE(d, nullptr) << name;
    return d;
}

void Driver::tick(const char* name, bool on)
{
    QCheckBox* c = check(name);
    // A click toggles the box, so it is sent only when the state differs. It lands 8 pixels from
    // the left edge, on the indicator, because the middle of a wide box can lie beyond its label
    // and miss.
    if (c->isChecked() != on)
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
    EXPECT_EQ(c->isChecked(), on) << name;
}

void Driver::condition(const QString& column, const QString& op, const QString& text)
{
    QComboBox* col = combo("searchColumn");
    QComboBox* ops = combo("searchOperator");
    col->setCurrentIndex(col->findText(column));
    EXPECT_GE(col->currentIndex(), 0) << column.toStdString();
    // An empty op clears the choice with index -1. findText gives the same -1 for a text the list
    // lacks, so op must match an entry exactly.
    ops->setCurrentIndex(op.isEmpty() ? -1 : ops->findText(op));
    searchText()->setText(text);
}

void Driver::typeDate(const char* name, const QString& digits)
{
    widgets::DateEdit* d = date(name);
    // Focus takes effect only in the active window, so the window is made active again first. The
    // old date is then deleted and the cursor put at the start, so that the digits fill the box
    // from its first position.
    QApplication::setActiveWindow(screen_);
    d->setFocus(Qt::OtherFocusReason);
    d->selectAll();
    QTest::keyClick(d, Qt::Key_Delete);
    d->setCursorPosition(0);
    QTest::keyClicks(d, digits);
}

// Sets the date directly, without the key handling that typeDate goes through.
void Driver::setDate(const char* name, const QDate& d)
{
    date(name)->setDate(d);
}

QString Driver::field(std::string_view column) const
{
    // The search is limited to the detail page, where each box is named after its column, so a box
    // of the same name elsewhere on the screen is not picked up.
    auto* box = screen_->findChild<QWidget*>(QStringLiteral("detailPage"))->findChild<QLineEdit*>(qs(column));
    EXPECT_NE(box, nullptr) << column;
    return box ? box->text() : QString();
}

std::vector<QString> Driver::fields() const
{
    std::vector<QString> out;
    QWidget* page = screen_->findChild<QWidget*>(QStringLiteral("detailPage"));
    // The focus chain is a ring, so the walk ends when it comes back to the page. Only line edits
    // placed directly on the page are kept, and the result is in tab order.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (auto* box = qobject_cast<QLineEdit*>(w); box && box->parentWidget() == page)
            out.push_back(box->objectName());
    return out;
}

QTabWidget* Driver::pages() const
{
    return screen_->findChild<QTabWidget*>(QStringLiteral("pages"));
}

void Driver::clickTab(int index)
{
    QTabBar* bar = pages()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    // Confirms that the click really changed the page.
    EXPECT_EQ(pages()->currentIndex(), index);
}

widgets::Grid* Driver::grid() const
{
    return screen_->findChild<widgets::Grid*>(QStringLiteral("grid"));
}

int Driver::gridRows() const
{
    return grid()->model()->rowCount();
}

QString Driver::gridCell(int row, int col) const
{
    // An index outside the model is invalid and reads as empty text.
    return grid()->model()->index(row, col).data().toString();
}

std::vector<QString> Driver::gridColumn(int col) const
{
    std::vector<QString> out;
    for (int r = 0; r < gridRows(); ++r)
        out.push_back(gridCell(r, col));
    return out;
}

void Driver::pickRow(int row)
{
    widgets::Grid* g = grid();
    // Scrolling must come first: the rectangle of a row out of view lies outside the viewport and
    // the click would miss it. The rectangle is in viewport coordinates, so the click goes to the
    // viewport and not to the grid.
    g->scrollTo(g->model()->index(row, 0));
    const QRect cell = g->visualRect(g->model()->index(row, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
}

QString Driver::focusName() const
{
    QWidget* f = QApplication::focusWidget();
    // "(none)" keeps the lack of focus apart from a focused widget without a name, which gives
    // empty text.
    return f ? f->objectName() : QStringLiteral("(none)");
}

// ---------------------------------------------------------------------------------------------

void Fixture::TearDown()
{
    // The settings object is shared by the whole process, so it is reset to keep one test's
    // choices out of the next.
    app::Settings::instance().resetForNewRun();
}

void Fixture::addStock(const QString& code, const QString& part, const QString& name, const char* quantity)
{
    // value() throws when the quantity does not parse, so a mistyped test number stops the test
    // instead of being stored.
    store().insertNamed(db::tables::kc, {{"产品编号", code},
                                         {"零件号", part},
                                         {"产品名称", name},
                                         {"库存数量", db::Fixed2::parse(QString::fromLatin1(quantity)).value()}});
}

void Fixture::addLines(std::string_view table, const std::vector<Line>& lines)
{
    const db::TableDef& t = db::schema::table(table);
    // A table that is neither rkdj nor ckdj is taken to be a returns table.
    const std::string_view dateField = table == db::tables::rkdj ? "入库日期" : table == db::tables::ckdj ? "出库日期" : "退货日期";
    for (const Line& l : lines) {
        // The date part of the ticket number when no date is given.
        const QDate d = l.date.isValid() ? l.date : QDate::fromString(l.ticket.left(10), Qt::ISODate);
        // The ticket number goes into the table's first field, so the schema must keep that column
        // first.
        store().insertNamed(table, {{t.fields.front().name, l.ticket},
                                    {"产品编号", l.code},
                                    {"产品名称", l.name},
                                    {"零件号", l.part},
                                    {dateField, d}});
    }
}

std::unique_ptr<Driver> Fixture::open(const form::RegisterQueryProfile& p)
{
    // The new screen passes to the driver, whose destructor deletes it.
    return std::make_unique<Driver>(new form::RegisterQuery(store(), nullptr, p));
}

} // namespace enquiries_test

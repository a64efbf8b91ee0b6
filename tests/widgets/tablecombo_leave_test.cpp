// Leaving a table-bound combo box is not picking from its list.

#include "widgets/tablecombo.h"
#include "support/tempdir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(TableComboLeaving, AStepOrATypedTextThatMatchesARowIsNotAPick)
{
    testing_support::TempData data;
    for (const char* code : {"SP00001", "SP00002"})
        data.store().insertNamed(db::tables::spinfo, {{"产品编号", QString::fromLatin1(code)}});
    QWidget window;
    auto* combo = new widgets::TableComboBox(&window);
    auto* other = new QLineEdit(&window);
    combo->bind(data.store(), db::tables::spinfo, "产品编号", "产品编号");
    int picked = 0;
    QObject::connect(combo, &widgets::TableComboBox::picked, [&](const db::Row&) { ++picked; });
    window.show();
    QApplication::setActiveWindow(&window);
    combo->setFocus();
    // From no row the step reaches SP00001; the box is then left with that text standing, the
    // first way a leave could be mistaken for a pick.
    QTest::keyClick(combo, Qt::Key_PageDown);
    other->setFocus();
    combo->setFocus();
    combo->setEditText(QStringLiteral("SP00002"));
    other->setFocus();
    // Without a real change of focus the zero below would prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), other);
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(combo->value(), "SP00002");
    // The text equals the second row's, yet no list row becomes current.
    EXPECT_EQ(combo->currentIndex(), -1);
}

// Counts the result rows the store's connection produces.
struct RowCounter {
    // SQLite keeps one trace callback for each connection, so a second counter on the same store
    // would replace the first, and the store must outlive this object.
    explicit RowCounter(db::Store& s) : db(s.connection().getHandle())
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_ROW, [](unsigned, void* self, void*, void*) {
            ++static_cast<RowCounter*>(self)->rows;
            return 0;
        }, this);
    }
    // Unregistered here, or later rows would be counted into a destroyed object.
    ~RowCounter() { sqlite3_trace_v2(db, 0, nullptr, nullptr); }
    sqlite3* db;
    long rows = 0;
};

TEST(TableComboLarge, OpeningTheListAndTypingReadOnlyTheRowsInView)
{
    testing_support::TempData data;
    SKIP_ON_SERVER(data); // counts the rows of the embedded engine's statements
    const int goods = 5000;
    {
        db::Transaction tx(data.store());
        for (int i = 1; i <= goods; ++i)
            data.store().insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0'))}});
        tx.commit();
    }
    QWidget window;
    auto* combo = new widgets::TableComboBox(&window);
    auto* other = new QLineEdit(&window);
    combo->bind(data.store(), db::tables::spinfo, "产品编号", "产品编号");
    window.show();
    QApplication::setActiveWindow(&window);
    combo->setFocus();
    {
        // Started after bind and the first focus, so what those read is not counted.
        RowCounter read(data.store());
        combo->showPopup();
        ASSERT_TRUE(combo->view()->isVisible());
        combo->view()->grab(); // drawn as it is shown
        combo->hidePopup();
        EXPECT_GT(read.rows, 0); // the rows in view were read
        EXPECT_LT(read.rows, 400) << "opening the list read " << read.rows << " of " << goods << " rows";
    }
    {
        RowCounter read(data.store());
        // The text typed is a row near the end, so a match sought by walking the table would break
        // the limit below.
        QTest::keyClicks(combo, "SP04999");
        other->setFocus();
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_PageDown);
        QTest::keyClick(combo, Qt::Key_PageDown);
        EXPECT_GT(read.rows, 0); // the steps were read
        EXPECT_LT(read.rows, 10) << "typing, leaving and stepping read " << read.rows << " rows";
    }
    // Stepping did not start from the typed row: two steps from the top give SP00001, then
    // SP00002, while from SP04999 they would end at SP05000.
    EXPECT_EQ(combo->value(), "SP00002");
}

} // namespace

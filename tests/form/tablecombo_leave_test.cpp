// Leaving a table-bound combo box is not picking from its list.

#include "form/tablecombo.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Leaves the combo twice, first after a PageDown step and then after typing a stored code. Neither
// may emit picked, and the typed text stays as the value with no row current.
TEST(TableComboLeaving, AStepOrATypedTextThatMatchesARowIsNotAPick)
{
    testing_support::TempData data;
    for (const char* code : {"SP00001", "SP00002"})
        data.store().insertNamed(db::tables::spinfo, {{"产品编号", QString::fromLatin1(code)}});
    QWidget window;
    auto* combo = new form::TableComboBox(&window);
    auto* other = new QLineEdit(&window);
    combo->bind(data.store(), db::tables::spinfo, "产品编号", "产品编号");
    int picked = 0;
    QObject::connect(combo, &form::TableComboBox::picked, [&](const db::Row&) { ++picked; });
    window.show();
    // setFocus moves the real focus only inside an active window, so without this the combo would
    // never lose it.
    QApplication::setActiveWindow(&window);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_PageDown);
    other->setFocus();
    combo->setFocus();
    combo->setEditText(QStringLiteral("SP00002"));
    other->setFocus();
    // Guards the checks below, since picked would also be 0 if the focus had never moved.
    ASSERT_EQ(QApplication::focusWidget(), other);
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(combo->value(), "SP00002");
    EXPECT_EQ(combo->currentIndex(), -1);
}

} // namespace

// A barcode scanner at the counter: the code's characters and Enter in one burst, sent through
// the window as keys come from a keyboard (the shortcuts are tried first on that way). In each
// movement screen a scanned code or part number stages the product as a typed one and Enter do,
// whatever the box showed before; in the goods screen a scanned code finds the product. Typing by
// hand is not taken for a scan.

#include "screen_driver.h"

#include "form/spmanage.h"
#include "widgets/numberedit.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace movements_test;
using testing_support::W;

namespace {

// The scanner: every character and Enter, one after another with nothing between them; capitals
// with Shift, as a scanner types them. `gapMs`: a hand's pace instead. (The keys go to the window,
// where QTest's own delay argument waits for nothing, so the pause is ours.)
void keys(QWidget* w, const QString& code, int gapMs = 0)
{
    QWindow* window = w->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const auto click = [&](auto key, Qt::KeyboardModifiers mods) {
        if (gapMs > 0)
            QTest::qWait(gapMs);
        QTest::keyClick(window, key, mods);
    };
    for (QChar c : code)
        click(c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    click(Qt::Key_Return, Qt::NoModifier);
}

class Scan : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        addGoods();
    }
};

TEST_F(Scan, AScannedCodeStagesItsProductInEveryMovementScreen)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        const db::ticket::Kind& kind = db::ticket::Kind::of(p->movement);
        // The stock-taking screens take only what is in stock.
        setStock("SP00002", "50.00", "8.00");
        setStock("SP00003", "50.00", "20.00");
        Screen s(store(), *p);
        s.click("cadd");
        s.focus(s.combo("Combo1"));
        keys(s.widget(), QStringLiteral("SP00002"));
        EXPECT_EQ(s.text("Text1")->text(), QStringLiteral("刹车片"));
        EXPECT_EQ(s.combo("Combo2")->value(), QStringLiteral("3501-00120"));
        EXPECT_FALSE(s.combo("Combo2")->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), s.price());
        s.enterQuantity("2");
        ASSERT_EQ(staged(kind), 1);

        // The line entered, the focus is back in the code box, which still shows SP00002; the
        // cursor stands inside it. The next scan is that code, not one joined to it.
        ASSERT_EQ(QApplication::focusWidget(), s.combo("Combo1"));
        EXPECT_EQ(s.combo("Combo1")->value(), QStringLiteral("SP00002"));
        s.combo("Combo1")->lineEdit()->deselect();
        s.combo("Combo1")->lineEdit()->setCursorPosition(3);
        keys(s.widget(), QStringLiteral("SP00003"));
        EXPECT_EQ(s.text("Text1")->text(), QStringLiteral("离合器压盘"));
        EXPECT_EQ(s.combo("Combo1")->value(), QStringLiteral("SP00003"));
        EXPECT_EQ(QApplication::focusWidget(), s.price());
        s.enterQuantity("1");
        const std::vector<db::Row> lines = store().rows(kind.stagingTable);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text("产品编号"), QStringLiteral("SP00002"));
        EXPECT_EQ(lines[1].text("产品编号"), QStringLiteral("SP00003"));
        EXPECT_EQ(boxes.count(), 0) << boxes.last().toStdString();
        s.closeWindow();
        store().empty(kind.stagingTable);
        store().empty(db::tables::kc);
    }
}

TEST_F(Scan, AScannedPartNumberFindsTheFirstProductWithItAndAnUnknownCodeIsThePartsOwnMessage)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        s.click("cadd");
        s.focus(s.combo("Combo2"));
        keys(s.widget(), QStringLiteral("1601-00012")); // SP00001 and SP00003 share it
        EXPECT_EQ(s.text("Text1")->text(), QStringLiteral("离合器片"));
        EXPECT_EQ(s.combo("Combo1")->value(), QStringLiteral("SP00001"));
        EXPECT_FALSE(s.combo("Combo1")->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), s.price());

        // Scanned again while the box shows that part number, the cursor inside it: the new one.
        s.focus(s.combo("Combo2"));
        s.combo("Combo2")->lineEdit()->deselect();
        s.combo("Combo2")->lineEdit()->setCursorPosition(4);
        keys(s.widget(), QStringLiteral("3501-00120"));
        EXPECT_EQ(s.text("Text1")->text(), QStringLiteral("刹车片"));
        EXPECT_EQ(s.combo("Combo1")->value(), QStringLiteral("SP00002"));
        EXPECT_EQ(QApplication::focusWidget(), s.price());

        s.focus(s.combo("Combo2"));
        keys(s.widget(), QStringLiteral("9999-99999"));
        EXPECT_EQ(boxes.last(), W(p->partNotFound.title, p->partNotFound.text));
        EXPECT_EQ(s.combo("Combo2")->value(), QString());
        EXPECT_EQ(QApplication::focusWidget(), s.combo("Combo2"));
        s.closeWindow();
    }
    Screen s(store(), rukudj());
    s.click("cadd");
    s.focus(s.combo("Combo1"));
    keys(s.widget(), QStringLiteral("SP0000"));
    EXPECT_EQ(boxes.last(), W(rukudj().codeNotFound.title, rukudj().codeNotFound.text));
    EXPECT_EQ(s.combo("Combo1")->value(), QString());
}

TEST_F(Scan, NoCharacterOfAScanIsTakenForAShortcut)
{
    Screen s(store(), rukudj());
    int fired = 0;
    // Shortcuts on the very keys of the code, of the window and of the whole program.
    for (auto [key, context] : {std::pair{Qt::Key_S, Qt::WindowShortcut}, std::pair{Qt::Key_0, Qt::ApplicationShortcut},
                                std::pair{Qt::Key_2, Qt::WindowShortcut}}) {
        auto* sc = new QShortcut(QKeySequence(key), s.widget());
        sc->setContext(context);
        QObject::connect(sc, &QShortcut::activated, [&] { ++fired; });
    }
    auto* shifted = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_P), s.widget());
    QObject::connect(shifted, &QShortcut::activated, [&] { ++fired; });
    s.click("cadd");
    s.lookupCode(QStringLiteral("SP00001"));
    s.focus(s.combo("Combo1"));
    s.combo("Combo1")->lineEdit()->end(false);
    keys(s.widget(), QStringLiteral("SP00002"));
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(s.text("Text1")->text(), QStringLiteral("刹车片"));
    EXPECT_EQ(s.combo("Combo1")->value(), QStringLiteral("SP00002"));
    EXPECT_EQ(QApplication::focusWidget(), s.price());
    EXPECT_EQ(boxes.count(), 0) << boxes.last().toStdString();
}

TEST_F(Scan, TypingByHandIsTypingAsEver)
{
    Screen s(store(), rukudj());
    s.click("cadd");
    s.lookupCode(QStringLiteral("SP00001"));
    // Back in the box that shows SP00001, its cursor at the end: a hand typing SP00002 and Enter
    // types after what is there, and the lookup finds no such code, as it always has.
    s.focus(s.combo("Combo1"));
    s.combo("Combo1")->lineEdit()->deselect();
    s.combo("Combo1")->lineEdit()->end(false);
    keys(s.widget(), QStringLiteral("SP00002"), 45);
    EXPECT_EQ(boxes.last(), W(rukudj().codeNotFound.title, rukudj().codeNotFound.text));
    // Into the emptied box, by hand: found.
    keys(s.widget(), QStringLiteral("SP00002"), 45);
    EXPECT_EQ(s.text("Text1")->text(), QStringLiteral("刹车片"));
}

TEST_F(Scan, AScanInTheGoodsScreensSearchTextFindsTheProduct)
{
    auto* screen = new form::SpManage(store(), nullptr);
    screen->show();
    screen->activateWindow();
    QApplication::setActiveWindow(screen);
    auto* text = screen->findChild<QLineEdit*>(QStringLiteral("searchText"));
    auto* column = screen->findChild<QComboBox*>(QStringLiteral("searchColumn"));
    auto* op = screen->findChild<QComboBox*>(QStringLiteral("searchOperator"));
    auto* code = screen->findChild<QLineEdit*>(QStringLiteral("产品编号"));
    auto* name = screen->findChild<QLineEdit*>(QStringLiteral("产品名称"));
    struct Case {
        QString scanned;
        QString column;
        QString code; // the product shown
        QString name;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("SP00003"), QStringLiteral("产品编号"), QStringLiteral("SP00003"), QStringLiteral("离合器压盘")},
        {QStringLiteral("3501-00120"), QStringLiteral("零件号"), QStringLiteral("SP00002"), QStringLiteral("刹车片")},
        // The first in stored order of the two with this part number.
        {QStringLiteral("1601-00012"), QStringLiteral("零件号"), QStringLiteral("SP00001"), QStringLiteral("离合器片")},
    };
    for (const Case& c : cases) {
        text->setFocus(Qt::OtherFocusReason);
        text->setText(QStringLiteral("刹车"));
        keys(screen, c.scanned);
        EXPECT_EQ(text->text(), c.scanned);
        EXPECT_EQ(column->currentText(), c.column);
        EXPECT_EQ(op->currentText(), QStringLiteral("="));
        EXPECT_EQ(code->text().trimmed(), c.code);
        EXPECT_EQ(name->text().trimmed(), c.name);
        EXPECT_EQ(QApplication::focusWidget(), screen->findChild<QWidget*>(QStringLiteral("firstButton")));
    }
    EXPECT_EQ(boxes.count(), 0);
    // A code no product has: the screen's own message; the product shown stays.
    text->setFocus(Qt::OtherFocusReason);
    text->clear();
    keys(screen, QStringLiteral("SP0000"));
    EXPECT_EQ(boxes.last(), W(QStringLiteral("信息窗口"), QStringLiteral("产品不存在")));
    EXPECT_EQ(code->text().trimmed(), QStringLiteral("SP00001"));
    // Typed by hand, Enter still only moves on to "查询".
    boxes.clear();
    text->setFocus(Qt::OtherFocusReason);
    text->clear();
    keys(screen, QStringLiteral("SP00002"), 45);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), screen->findChild<QWidget*>(QStringLiteral("searchButton")));
    EXPECT_EQ(code->text().trimmed(), QStringLiteral("SP00001"));
    delete screen;
}

} // namespace

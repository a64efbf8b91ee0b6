// Renders every window the program has to PNG files, so that anyone can look at each screen
// without a desktop. Runs under the offscreen platform, on a desktop of 1280 by 800 pixels, on a
// fresh data directory in a temporary folder; each window is drawn with a plain caption bar,
// since there is no window manager to draw one. The record and movement screens are drawn in
// their everyday states over a small shop's sample data (samples.cpp).
//   cmake --build build --target screenshots    (or: tools/screenshots.sh [folder])

#include "samples.h"

#include "database/move.h"
#include "database/password.h"
#include "database/store.h"
#include "database/backup.h"
#include "database/ticket.h"
#include "form/admin.h"
#include "form/bookscheck.h"
#include "form/importdata.h"
#include "form/labelprint.h"
#include "database/ticket.h"
#include "form/copyscreen.h"
#include "form/fpurview.h"
#include "form/help.h"
#include "form/modifypassword.h"
#include "report/previewwindow.h"
#include "widgets/msgbox.h"
#include "menu/screens.h"
#include "widgets/tablecombo.h"
#include "menu/menumain.h"
#include "startup/desktopcover.h"
#include "startup/firstrun.h"
#include "startup/home.h"
#include "startup/mainwindow.h"
#include "session/session.h"
#include "session/setting.h"
#include "startup/splash.h"

#include "widgets/dateedit.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace {

// Set in main before the first picture is saved, and made absolute there, so that a later change
// of the current folder doesn't move the output.
QString outDir;

// Handling an event can post new ones, as when showing a window leads to a layout and that to a
// repaint. One pass could leave these waiting, so three are made before a picture is taken.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The window's contents under a caption bar such as a desktop draws.
QImage framed(QWidget* w, const QImage& content)
{
    // The picture grows by the bar on top and a border of one pixel on the other three sides:
    // contents of 1280 by 800 become 1282 by 831. The contents start at (1, 30), an offset that
    // inPlace and listExportMenu repeat, so a change here must be made there too.
    const int bar = 30;
    QImage img(content.width() + 2, content.height() + bar + 1, QImage::Format_ARGB32);
    img.fill(QColor(0x55, 0x60, 0x70));
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, bar);
    g.setColorAt(0, QColor(0x2f, 0x4a, 0x6d));
    g.setColorAt(1, QColor(0x24, 0x3a, 0x57));
    p.fillRect(QRect(0, 0, img.width(), bar), g);
    p.setPen(Qt::white);
    QFont f = QApplication::font();
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRect(12, 0, img.width() - 60, bar), Qt::AlignLeft | Qt::AlignVCenter, w->windowTitle());
    // The cross is drawn just for windows that ask for a close button, as on a real desktop.
    if (w->windowFlags() & Qt::WindowCloseButtonHint)
        p.drawText(QRect(img.width() - 36, 0, 30, bar), Qt::AlignCenter, QStringLiteral("✕"));
    p.drawImage(1, bar, content);
    return img;
}

// Lets pending layouts and repaints finish first, so that the picture shows the state the last
// action led to. The grab has no caption of its own, which is why framed adds one.
QImage shot(QWidget* w)
{
    settle();
    return framed(w, w->grab().toImage());
}

// The suffix of the name decides the format. A picture that can't be written is reported and the
// run goes on, unlike a failed setup step, so look at stderr for gaps.
void save(const QImage& img, const char* name)
{
    const QString path = QDir(outDir).filePath(QString::fromLatin1(name));
    if (!img.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// The main window with one group of its menu open, the open list drawn over the window.
QImage withMenuOpen(app::MainWindow& mw, const QString& group)
{
    QMenuBar* bar = mw.menuBar();
    // The group is found by the menu's object name, not by the text it shows, and it has to exist.
    QMenu* m = bar->findChild<QMenu*>(group);
    // The window is grabbed on its own and the open list painted in afterwards: a popup is a
    // window of its own and wouldn't be part of this grab.
    QImage img = mw.grab().toImage();
    // popup returns at once, where exec would wait for a choice that nobody makes.
    m->popup(bar->mapToGlobal(bar->actionGeometry(m->menuAction()).bottomLeft()));
    settle();
    // The same corner as above, but in the window's own coordinates, since the list is painted
    // into the window's picture and not onto the screen.
    const QPoint at = bar->mapTo(&mw, bar->actionGeometry(m->menuAction()).bottomLeft());
    const QImage list = m->grab().toImage();
    {
        QPainter p(&img);
        p.fillRect(QRect(at + QPoint(3, 3), list.size()), QColor(0, 0, 0, 60));
        p.drawImage(at, list);
        p.setPen(QColor(0x90, 0x98, 0xa4));
        // A line one pixel wide is drawn one pixel beyond the rectangle's width and height. The
        // rectangle is made smaller by one so that the outline stays on the list's edge.
        p.drawRect(QRect(at, list.size()).adjusted(0, 0, -1, -1));
    }
    m->hide();
    return framed(&mw, img);
}

// A window drawn over the main window's picture, where it stands when the program runs.
QImage over(app::MainWindow& mw, QWidget* w)
{
    QImage img = mw.grab().toImage();
    const QImage win = shot(w);
    QPainter p(&img);
    // Centres the window with its caption and border: a window of 400 by 300 makes a picture of
    // 402 by 331, which lands at (439, 234) in a main window of 1280 by 800.
    const QPoint at((img.width() - win.width()) / 2, (img.height() - win.height()) / 2);
    p.fillRect(QRect(at + QPoint(5, 5), win.size()), QColor(0, 0, 0, 70));
    p.drawImage(at, win);
    // The painter has to let go of the image before framed reads it.
    p.end();
    return framed(&mw, img);
}

// A window drawn where it stands over the main window: screens place themselves when they open.
QImage inPlace(app::MainWindow& mw, QWidget* w)
{
    // Both geometries below are taken as screen positions, so w must be a window of its own and
    // not a widget inside another. Contents 100 right of and 120 below the main window's corner
    // put the picture at (99, 90).
    QImage img = mw.grab().toImage();
    const QImage win = shot(w);
    // The window's contents stand where they are; the caption bar drawn above them.
    const QPoint at = w->geometry().topLeft() - mw.geometry().topLeft() - QPoint(1, 30);
    QPainter p(&img);
    p.fillRect(QRect(at + QPoint(5, 5), win.size()), QColor(0, 0, 0, 70));
    p.drawImage(at, win);
    p.end();
    return framed(&mw, img);
}

// ---- driving a screen as its user does ----

void focusOn(QWidget* w)
{
    // A widget gets the keyboard focus just while its window is the active one, and no window
    // manager activates windows here. So the window is made active first, and the events are
    // handled so that the focus has arrived before keys are sent.
    QWidget* window = w->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    w->setFocus(Qt::OtherFocusReason);
    settle();
}

// The button takes the focus before it is pressed, so the box edited last sees the focus leave, as
// it does under a user's mouse. The button is looked up by object name and must exist.
void click(QWidget* screen, const char* button)
{
    auto* b = screen->findChild<QPushButton*>(QString::fromLatin1(button));
    b->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
}

template <class W>
W* child(QWidget* screen, const char* name)
{
    // Both the name and the type have to match; otherwise the result is null. movementScreens uses
    // that to find out which boxes a screen has, while the other callers count on a match.
    return screen->findChild<W*>(QString::fromLatin1(name));
}

// Types a text into a box, replacing what it holds (a Chinese text as an input method puts it).
void typeInto(QLineEdit* e, const QString& text)
{
    focusOn(e);
    // What is typed replaces the selection. The text must not be empty: no key would be sent and
    // the old contents would stay.
    e->selectAll();
    // Key clicks can stand for plain ASCII characters. A text with any other character goes in
    // whole through insert, which replaces the selection too.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        QTest::keyClicks(e, text);
    else
        e->insert(text);
}

// ---- the record screens ----

// The goods, customer, supplier and employee screens: detail page, list page, a search's result
// and a modification under way; the company information.
void recordScreens(db::Store& store, app::MainWindow& mw)
{
    // The search for each screen names a column, a rule and a text that fit the rows of
    // samples::fillMasterData, so that the result has something to show. Change the sample rows
    // and these may need to follow.
    struct Search {
        const char* column;
        const char* rule;
        const char* text;
    };
    struct {
        const char* form;
        int number;
        Search search;
    } screens[] = {
        {"spmanage", 20, {"产地", "=", "长春"}},
        {"khmanage", 21, {"客户编号", ">", "KH00001"}},
        {"gysmanage", 22, {"供应商编号", ">", "GYS00001"}},
        {"ygmanage", 23, {"员工类别", "=", "正式"}},
    };
    for (const auto& sc : screens) {
        // Builds the start of the file names, such as 20-spmanage-, to which file adds the state.
        // Numbers keep the pictures of one screen together when a folder is sorted by name.
        const QString name = QStringLiteral("%1-%2-").arg(sc.number).arg(QString::fromLatin1(sc.form));
        auto file = [&](const char* state) { return (name + QString::fromLatin1(state)).toLatin1(); };
        QWidget* w = menu::openScreen(QString::fromLatin1(sc.form), store, &mw);
        auto* pages = child<QTabWidget>(w, "pages");
        save(shot(w), file("1-detail.png"));
        // Taken while the goods screen still shows its detail page, and just for that screen.
        if (sc.number == 20)
            save(inPlace(mw, w), "24-main-window-with-goods.png");
        pages->setCurrentIndex(1);
        save(shot(w), file("2-list.png"));

        // The choice is made by the text shown, so column and rule must be spelt as the lists have
        // them.
        child<QComboBox>(w, "searchColumn")->setCurrentText(QString::fromUtf8(sc.search.column));
        child<QComboBox>(w, "searchOperator")->setCurrentText(QString::fromUtf8(sc.search.rule));
        typeInto(child<QLineEdit>(w, "searchText"), QString::fromUtf8(sc.search.text));
        click(w, "searchButton");
        save(shot(w), file("3-search.png"));

        // Back to the detail page before the modification starts, so that the picture shows the
        // fields open for editing.
        pages->setCurrentIndex(0);
        click(w, "cmodify");
        save(shot(w), file("4-modifying.png"));
        // Drops the modification before the screen closes, so the sample row stays as it was for
        // the screens that follow.
        click(w, "ccancel");
        w->close();
    }
    QWidget* company = menu::openScreen(QStringLiteral("设置本单位信息"), store, &mw);
    save(shot(company), "25-company.png");
    company->close();
}

// ---- the movement screens ----

const char* const kMovementForms[] = {"rukudj", "chukudj", "chukuth", "rukuth"};

// Each movement screen idle over its empty register.
void emptyMovementScreens(db::Store& store, app::MainWindow& mw)
{
    // Counts in the order of kMovementForms, as movementScreens does. The two functions therefore
    // give a form the same number, 30 for rukudj, and its pictures sort together: 1-empty from
    // here, 2-register and later ones from there.
    int number = 30;
    for (const char* form : kMovementForms) {
        QWidget* w = menu::openScreen(QString::fromLatin1(form), store, &mw);
        save(shot(w), QStringLiteral("%1-%2-1-empty.png").arg(number++).arg(QString::fromLatin1(form)).toLatin1());
        w->close();
    }
}

// Each movement screen over its register, with a ticket half entered, and after its save.
void movementScreens(db::Store& store, app::MainWindow& mw)
{
    struct Line {
        const char* code;
        const char* quantity;
        const char* price; // a price typed over the catalogue's, or nullptr
    };
    // Three lines, the middle one with a price of its own, so that both ways of getting a price
    // are gone through.
    const std::vector<Line> lines = {{"SP00003", "12", nullptr}, {"SP00001", "2", "88.00"}, {"SP00004", "6", nullptr}};
    int number = 30;
    for (const char* form : kMovementForms) {
        // The number moves on as soon as the name is built: the first form's files start with 30,
        // but from here to the end of the turn number is already 31.
        const QString name = QStringLiteral("%1-%2-").arg(number++).arg(QString::fromLatin1(form));
        auto file = [&](const char* state) { return (name + QString::fromLatin1(state)).toLatin1(); };
        QWidget* w = menu::openScreen(QString::fromLatin1(form), store, &mw);
        save(shot(w), file("2-register.png"));

        click(w, "cadd");
        // Chooses by row: the row's text is read from the list and set as the value. The list
        // therefore needs at least row + 1 entries, which come from the sample master data.
        auto pick = [&](const char* combo, int row) {
            auto* c = child<widgets::TableComboBox>(w, combo);
            c->setValue(c->itemText(row));
        };
        pick("Combo4", 1);
        pick("Combo5", 0);
        pick("Combo6", 2);
        pick("Combo3", 0);
        // Text12 exists on one of the two layouts of these screens. Where it does, it holds the
        // quantity; on the others Text10 does.
        const bool threePrices = child<QWidget>(w, "Text12") != nullptr;
        auto* quantity = child<QLineEdit>(w, threePrices ? "Text12" : "Text10");
        for (const Line& l : lines) {
            auto* code = child<widgets::TableComboBox>(w, "Combo1");
            // The code is put in as text and Return makes the screen look it up. The events are
            // handled before the price and quantity are typed, so that the lookup is over and
            // can't overwrite them.
            focusOn(code);
            code->setEditText(QString::fromLatin1(l.code));
            QTest::keyClick(code, Qt::Key_Return);
            settle();
            if (l.price)
                typeInto(child<QLineEdit>(w, "Text9"), QString::fromLatin1(l.price));
            typeInto(quantity, QString::fromLatin1(l.quantity));
            // Tab takes the focus out of the quantity, as a user does at the end of a line; the
            // next turn begins at the code box again.
            QTest::keyClick(quantity, Qt::Key_Tab);
            settle();
        }
        // The next line half typed: looked up, its quantity not yet entered.
        auto* code = child<widgets::TableComboBox>(w, "Combo1");
        // Return is pressed here as well, but no quantity follows, which leaves the line open when
        // the picture is taken.
        focusOn(code);
        code->setEditText(QStringLiteral("SP00005"));
        QTest::keyClick(code, Qt::Key_Return);
        settle();
        save(shot(w), file("3-ticket.png"));
        // True for the first form, rukudj, since the number was raised when its name was built.
        if (number == 31) {
            save(inPlace(mw, w), "34-main-window-with-stock-in.png");
            // Built and shown by hand because the hook set in main answers the screen's real
            // question without showing a box. show doesn't wait for an answer, and the box goes
            // away at the end of the block.
            auto box = msgbox::build(w, msgbox::Kind::Question, QStringLiteral("入库登记表"), QStringLiteral("确定要保存吗？"));
            box->show();
            save(shot(box.get()), "35-save-question.png");
        }
        // The questions of the save go to the hook set in main, which answers yes. Without a hook
        // the run would have to wait for a user here.
        click(w, "csave");
        save(shot(w), file("4-saved.png"));
        w->close();
    }
}

// A few products in stock (one of them sold out, one oversold) and three tickets in each register,
// for the enquiry screens.
void enquiryData(db::Store& store)
{
    // Quantities are whole pieces and prices are in cents, so 8500 stands for 85.00.
    struct Product {
        const char *code, *part, *name, *model, *origin, *location, *unit;
        int quantity, price;
    };
    const Product products[] = {
        {"SP00003", "AB-1203", "刹车片（前）", "桑塔纳2000", "上海", "A-01-03", "套", 24, 8500},
        {"SP00001", "JL-0421", "机油滤清器", "捷达", "长春", "B-02-11", "个", 120, 1850},
        {"SP00002", "HK-3310", "火花塞", "富康", "武汉", "B-03-02", "个", 0, 2200},
        {"SP00005", "YS-7702", "雨刮片", "桑塔纳2000", "上海", "C-01-07", "对", -2, 3600},
        {"SP00004", "KL-1150", "空气滤清器", "捷达", "长春", "B-02-12", "个", 36, 2600},
    };
    auto fixed = [](int cents) { return db::Fixed2::fromCents(cents * 100LL / 100); };
    // The stock amount is worked out from the price and the quantity: 24 at 85.00 give 2040.00,
    // and the oversold product, -2 at 36.00, gives -72.00.
    for (const Product& p : products) {
        store.insertNamed(db::tables::kc, {{"产品编号", QString::fromUtf8(p.code)}, {"零件号", QString::fromUtf8(p.part)},
                                           {"产品名称", QString::fromUtf8(p.name)}, {"车型", QString::fromUtf8(p.model)},
                                           {"产地", QString::fromUtf8(p.origin)}, {"货位", QString::fromUtf8(p.location)},
                                           {"单位", QString::fromUtf8(p.unit)}, {"库存数量", db::Fixed2::fromUnits(p.quantity)},
                                           {"进价", fixed(p.price)}, {"库存金额", fixed(p.price).times(db::Fixed2::fromUnits(p.quantity))}});
    }
    // The four registers hold the same kind of line but name the ticket number, the date and the
    // partner differently, so each entry carries its column names along with the letters of its
    // ticket numbers.
    struct Register {
        std::string_view table, number, date, partner;
        const char* letters;
        const char* partners[3];
    };
    const Register registers[] = {
        {db::tables::rkdj, "入库票号", "入库日期", "供应商全称", "rkd", {"长城汽车配件厂", "华通汽配有限公司", "长城汽车配件厂"}},
        {db::tables::ckdj, "出库票号", "出库日期", "客户全称", "ckd", {"华北汽配城", "顺达修理厂", "华南汽配"}},
        {db::tables::ckth, "退货票号", "退货日期", "客户全称", "cktd", {"顺达修理厂", "华北汽配城", "华南汽配"}},
        {db::tables::rkth, "退货票号", "退货日期", "客户全称", "rktd", {"华通汽配有限公司", "长城汽车配件厂", "华通汽配有限公司"}},
    };
    // The searches in enquiryScreens are built around these days: the range from 16 to 31 July
    // leaves out the first and takes the other two, and August holds none of them.
    const QDate days[] = {QDate(2003, 7, 15), QDate(2003, 7, 17), QDate(2003, 7, 21)};
    // The lines go straight into the registers and don't touch the stock rows written above, so
    // the two sets need not add up to each other.
    for (const Register& r : registers) {
        const bool stockIn = r.table == db::tables::rkdj;
        for (int t = 0; t < 3; ++t) {
            // Date, letters and a count of four digits make the number: the first stock-in ticket
            // is 2003-07-15rkd0001.
            const QString number = days[t].toString(QStringLiteral("yyyy-MM-dd")) + QString::fromLatin1(r.letters)
                                   + QStringLiteral("%1").arg(t + 1, 4, 10, QLatin1Char('0'));
            // Gives the three tickets 2, 3 and 2 lines. Stepping through the products by two,
            // modulo five, keeps a product from coming up twice in one ticket: the second ticket
            // takes those at 1, 3 and 0.
            for (int l = 0; l <= t % 2 + 1; ++l) {
                const Product& p = products[(t + l * 2) % 5];
                const db::Fixed2 qty = db::Fixed2::fromUnits(2 + l + t), price = fixed(p.price);
                std::vector<std::pair<std::string_view, db::Value>> v = {
                    {r.number, number}, {"产品编号", QString::fromUtf8(p.code)}, {"零件号", QString::fromUtf8(p.part)},
                    {"产品名称", QString::fromUtf8(p.name)}, {"车型", QString::fromUtf8(p.model)},
                    {"产地", QString::fromUtf8(p.origin)}, {"货位", QString::fromUtf8(p.location)},
                    {"单位", QString::fromUtf8(p.unit)}, {"数量", qty}, {"金额", price.times(qty)},
                    {r.partner, QString::fromUtf8(r.partners[t])}, {r.date, days[t]},
                    {"操作员", QStringLiteral("张明")}, {"经手人", QStringLiteral("李华")}, {"结算方式", QStringLiteral("现金")}};
                // Stock-in lines keep their price in another column than the other registers, and
                // they alone carry the wholesale and retail prices below.
                v.emplace_back(stockIn ? "进价" : "单价", price);
                if (stockIn) {
                    // In whole cents, multiplied before dividing so that no fraction is lost
                    // early: 8500 gives 10200 and then 12750.
                    v.emplace_back("批发价", fixed(p.price * 12 / 10));
                    v.emplace_back("零售价", fixed(p.price * 15 / 10));
                }
                store.insertNamed(r.table, v);
            }
        }
    }
}

// The last message box a screen showed (the hook answers Yes), drawn over the screen's picture.
msgbox::Shown lastBox{msgbox::Kind::Warning, {}, {}};

// The screen's own box was answered by the hook and never appeared, so an equal one is built from
// what the hook noted. lastBox keeps its contents until the next message, so call this right after
// the action that brings the message up.
QImage withBox(QWidget* w)
{
    QImage img = shot(w);
    auto box = msgbox::build(nullptr, lastBox.kind, lastBox.title, lastBox.text);
    box->show();
    const QImage b = shot(box.get());
    QPainter p(&img);
    const QPoint at((img.width() - b.width()) / 2, (img.height() - b.height()) / 2);
    p.fillRect(QRect(at + QPoint(4, 4), b.size()), QColor(0, 0, 0, 70));
    p.drawImage(at, b);
    return img;
}

// A text the list doesn't have gives the index -1, which leaves the box with nothing chosen. Check
// the spelling first when a search picture looks wrong.
void pick(QWidget* w, const char* combo, const QString& text)
{
    auto* c = child<QComboBox>(w, combo);
    c->setCurrentIndex(c->findText(text));
}

// The enquiry screens in their usual states: opened, after a search, on the list page, and after
// a search that found nothing, with its message.
// "导出..." in the context menu of a list: the stock enquiry's list page, a row picked, the menu
// open where the mouse was pressed (the menu Qt makes of the grid's actions).
void listExportMenu(db::Store& store, app::MainWindow& mw)
{
    QWidget* w = menu::openScreen(QStringLiteral("kcquery"), store, &mw);
    // The size the screen asks for, as in enquiryScreens, since the offscreen screen may have
    // opened it smaller.
    w->resize(w->sizeHint());
    child<QTabWidget>(w, "pages")->setCurrentIndex(1);
    settle();
    auto* grid = child<widgets::Grid>(w, "grid");
    // Rows count from 0, so this is the third one; the stock table needs at least three rows,
    // which enquiryData provides.
    grid->selectRow(2);
    // The middle of the cell in the third row and third column, in the coordinates of the grid's
    // viewport. It is mapped twice below: to the screen for opening the menu, and to the window
    // for painting it.
    const QPoint at = grid->visualRect(grid->model()->index(2, 2)).center();
    QMenu m;
    // The menu is put together from the grid's own actions, so a new action on the grid appears in
    // the picture without a change here.
    m.addActions(grid->actions());
    m.popup(grid->viewport()->mapToGlobal(at));
    settle();
    // Shows the first entry highlighted, as under the mouse. value(0) gives null for an empty
    // list, where at(0) would stop the program.
    m.setActiveAction(m.actions().value(0));
    settle();
    QImage img = shot(w);
    const QPoint inWindow = grid->viewport()->mapTo(w, at) + QPoint(1, 30); // under the caption bar
    const QImage list = m.grab().toImage();
    {
        QPainter p(&img);
        p.fillRect(QRect(inWindow + QPoint(3, 3), list.size()), QColor(0, 0, 0, 60));
        p.drawImage(inWindow, list);
    }
    m.close();
    save(img, "90-list-export-menu.png");
    w->close();
}

// ---- labels ----

// 商品标签打印 over the sample goods: the screen with its selection (the goods of shelves A to F,
// two labels each), the preview of the first A4 sheet, the preview of a roll printer's single
// label, and a sheet of location labels.
void labelScreens(db::Store& store, app::MainWindow& mw)
{
    auto* w = qobject_cast<form::LabelPrint*>(menu::openScreen(QStringLiteral("labelprint"), store, &mw));
    // The layout's place in layouts() is used as the row of the combo box, so the two must be in
    // the same order. A name that isn't found is reported and the layout chosen before stays.
    auto choose = [w](const char* layout) {
        const auto& names = w->layouts();
        const auto it = std::find(names.begin(), names.end(), QString::fromLatin1(layout));
        if (it == names.end()) {
            std::fprintf(stderr, "no label layout %s\n", layout);
            return;
        }
        w->findChild<QComboBox*>(QStringLiteral("labelLayout"))->setCurrentIndex(int(it - names.begin()));
    };
    choose("label-a4");
    // The goods on the shelves A to F, in the order of their locations.
    QTest::mouseClick(child<QRadioButton>(w, "byLocations"), Qt::LeftButton, {}, QPoint(4, 4));
    typeInto(child<QLineEdit>(w, "locationFrom"), QStringLiteral("A"));
    // The upper end is F-99 and not F, because in text order a location such as F-01-01 comes
    // after plain F and would fall outside the range.
    typeInto(child<QLineEdit>(w, "locationTo"), QStringLiteral("F-99"));
    child<QSpinBox>(w, "copies")->setValue(2);
    // The selection is made here once; the previews below change the layout and the number of
    // copies but don't ask for the goods again.
    click(w, "cquery");
    save(shot(w), "74-labelprint.png");

    // The preview opens as a child of the screen. One closed earlier may still be among the
    // children, so the last in the list is taken as the newest. With no preview at all the result
    // is null and the callers skip the picture.
    auto previewOf = [w](const QSize& size) {
        click(w, "cpreview");
        const auto all = w->findChildren<report::PreviewWindow*>();
        report::PreviewWindow* p = all.isEmpty() ? nullptr : all.back();
        if (p) {
            p->resize(size);
            settle();
        }
        return p;
    };
    if (report::PreviewWindow* p = previewOf(QSize(1180, 860))) {
        save(shot(p), "75-label-sheet.png");
        p->close();
    }
    choose("label-roll");
    // One copy each for the roll, after two each on the sheet; the location sheet below keeps this
    // setting.
    child<QSpinBox>(w, "copies")->setValue(1);
    if (report::PreviewWindow* p = previewOf(QSize(900, 640))) {
        save(shot(p), "76-label-roll.png");
        p->close();
    }
    choose("location-a4");
    if (report::PreviewWindow* p = previewOf(QSize(1180, 860))) {
        save(shot(p), "77-location-sheet.png");
        p->close();
    }
    w->close();
}

void enquiryScreens(db::Store& store, app::MainWindow& mw)
{
    // Notes each message for withBox and answers yes, so that no box stops the run. It stays in
    // force until the end of this function, which clears it.
    msgbox::setHook([](const msgbox::Shown& s) {
        lastBox = s;
        return true;
    });
    // At the size the screen asks for: on a desktop of 1280 by 800 or more it opens at that size
    // (the offscreen screen is smaller).
    auto open = [&](const char* form) {
        QWidget* w = menu::openScreen(QString::fromLatin1(form), store, &mw);
        w->resize(w->sizeHint());
        return w;
    };
    // Page 0 holds the details and page 1 the list; the events are handled so that the new page is
    // laid out before it is drawn.
    auto page = [](QWidget* w, int i) {
        child<QTabWidget>(w, "pages")->setCurrentIndex(i);
        settle();
    };
    {
        QWidget* w = open("kcquery");
        save(shot(w), "40-kcquery-opened.png");
        pick(w, "searchColumn", QStringLiteral("产地"));
        pick(w, "searchOperator", QStringLiteral("="));
        child<QLineEdit>(w, "searchText")->setText(QStringLiteral("长春"));
        click(w, "searchButton");
        save(shot(w), "41-kcquery-found.png");
        page(w, 1);
        save(shot(w), "42-kcquery-list.png");
        // Column and rule stay as they were for the search before. None of the sample goods has
        // this origin, so the search finds nothing and the screen puts up its message.
        child<QLineEdit>(w, "searchText")->setText(QStringLiteral("北京"));
        click(w, "searchButton");
        save(withBox(w), "43-kcquery-nothing-found.png");
        w->close();
    }
    {
        QWidget* w = open("kcpandian");
        save(shot(w), "44-kcpandian-opened.png");
        click(w, "stocktakeButton");
        save(shot(w), "45-kcpandian-taken.png");
        w->close();
    }
    // Takes one register screen through four pictures: opened, found, list and nothing found. An
    // empty column leaves the text condition off, and dates says whether the first search uses a
    // range of days; the calls below try both conditions together and each one alone.
    auto registerScreen = [&](const char* form, const char* prefix, bool dates, const QString& column, const QString& op,
                              const QString& text) {
        QWidget* w = open(form);
        // The joined name is a temporary that lives until the save returns, so its c_str may be
        // passed on.
        save(shot(w), (std::string(prefix) + "-opened.png").c_str());
        if (!column.isEmpty()) {
            child<QCheckBox>(w, "conditionCheck")->setChecked(true);
            pick(w, "searchColumn", column);
            pick(w, "searchOperator", op);
            child<QLineEdit>(w, "searchText")->setText(text);
        }
        if (dates) {
            child<QCheckBox>(w, "dateCheck")->setChecked(true);
            // Of the days in enquiryData this range keeps 17 and 21 July.
            child<widgets::DateEdit>(w, "startDate")->setDate(QDate(2003, 7, 16));
            child<widgets::DateEdit>(w, "endDate")->setDate(QDate(2003, 7, 31));
        }
        click(w, "searchButton");
        save(shot(w), (std::string(prefix) + "-found.png").c_str());
        page(w, 1);
        save(shot(w), (std::string(prefix) + "-list.png").c_str());
        // Makes the second search come up empty. With dates on, the start is still 16 July, so an
        // end of 1 July leaves no day in between. Otherwise the block below switches the dates on
        // and sets August 2003, in which no sample ticket falls.
        child<widgets::DateEdit>(w, "endDate")->setDate(QDate(2003, 7, 1));
        if (!dates) {
            child<QCheckBox>(w, "dateCheck")->setChecked(true);
            child<widgets::DateEdit>(w, "startDate")->setDate(QDate(2003, 8, 1));
            child<widgets::DateEdit>(w, "endDate")->setDate(QDate(2003, 8, 31));
        }
        click(w, "searchButton");
        save(withBox(w), (std::string(prefix) + "-nothing-found.png").c_str());
        w->close();
    };
    registerScreen("rukuquery", "46-rukuquery", true, QStringLiteral("产品名称"), QStringLiteral("like"), QStringLiteral("滤清器"));
    registerScreen("chukuquery", "47-chukuquery", false, QStringLiteral("出库票号"), QStringLiteral("="), QStringLiteral("2003-07"));
    registerScreen("ckthquery", "48-ckthquery", true, QString(), QString(), QString());
    registerScreen("rkthquery", "49-rkthquery", false, QStringLiteral("产地"), QStringLiteral("="), QStringLiteral("长春"));
    settle();
    // main never enters an event loop with exec, and processEvents alone leaves deferred deletions
    // waiting. They are carried out here, so that closed screens are gone before the hook is
    // cleared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    msgbox::clearHook();
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform, with a desktop of a common size: windows open on it as they
    // would on the user's.
    QTemporaryDir platformDir;
    // A platform the caller has named, other than plain offscreen, is left alone; then the desktop
    // has whatever size that platform gives it.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString config = QDir(platformDir.path()).filePath(QStringLiteral("desktop.json"));
        QFile f(config);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1280, "height": 800,
                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        f.close();
        // Must be set before the QApplication is made, which reads it once while starting. The
        // file was closed just above so that its contents are on disk by then.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    QApplication application(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(outDir);
    // From here on the output no longer depends on the current folder, on which later steps such
    // as the backup rely.
    outDir = QDir(outDir).absolutePath();

    // A home folder of its own, with the program's pictures and a fresh data directory.
    QTemporaryDir home;
    QDir().mkpath(QDir(home.path()).filePath(QStringLiteral("images")));
    // The pictures are copied in before the program enters its home folder, so that its windows
    // find them there.
    const QDir pics(QDir(app::programFolder()).filePath(QStringLiteral("images")));
    for (const QString& f : pics.entryList(QDir::Files))
        QFile::copy(pics.filePath(f), QDir(home.path()).filePath(QStringLiteral("images/") + f));
    app::enterHomeFolder(home.path());
    app::applySettings();
    // The sample passwords protect nothing, and the cheapest hashing saves time for each operator
    // added. It has to be set before the store is created, since that already takes a password.
    db::password::setCost(db::password::Cost::Minimal);
    // The day the sample tickets lead up to, so that the pictures are the same at every run.
    const QDate today(2024, 3, 18);
    db::ticket::setClock([today] { return today; });

    {
        // Drawn before any books exist, as a new user meets it. The dialog is filled in and shown
        // but not confirmed; the store is created separately below.
        app::FirstRunDialog d;
        d.numberBox()->setText(QStringLiteral("0001"));
        d.nameBox()->setText(QStringLiteral("张明"));
        d.show();
        save(shot(&d), "02-first-start.png");
    }

    // The books in a data directory, or on the empty server database ARDENVO_SCREENSHOTS_SERVER
    // names (a connection string): every window drawn as it is on either.
    const QString server = qEnvironmentVariable("ARDENVO_SCREENSHOTS_SERVER");
    std::unique_ptr<db::Store> store;
    if (server.isEmpty()) {
        // The operator's name and password given here are typed again in the login and operator
        // screens further down, so the three places must agree.
        db::Store::create(app::dataDirectory(), {QStringLiteral("0001"), QStringLiteral("张明"), QStringLiteral("secret")});
        store = db::Store::open(app::dataDirectory());
    } else {
        db::move::createOnServer(server, QStringLiteral("0001"), QStringLiteral("张明"), QStringLiteral("secret"));
        store = db::Store::openServer(server);
    }
    for (auto [number, name] : {std::pair{"0002", "李华"}, std::pair{"0003", "王芳"}})
        store->insertNamed(db::tables::purview, {{"操作员编号", QString::fromUtf8(number)},
                                                 {"操作员姓名", QString::fromUtf8(name)},
                                                 {"密码", db::password::hash(QStringLiteral("demo"))},
                                                 {"权限级别", QStringLiteral("3")}});
    // Comes before the first openScreen, which asks for a screen by its name.
    menu::registerScreens();

    {
        auto* s = new app::Splash(nullptr, 3600 * 1000);
        s->show();
        save(shot(s), "01-splash.png");
        s->close();
    }

    // Made after the store it refers to, and therefore destroyed before it.
    app::MainWindow mw(*store);
    mw.setWindowTitle(app::mainCaption());
    mw.setCentralWidget(new app::DesktopCover(&mw));
    // Both callbacks do nothing: the menus are opened just to be drawn, and the screens are opened
    // below by calling openScreen.
    menu::install(mw, {[](const QString&) {}, [] {}});
    mw.resize(1280, 800);
    mw.show();
    // Puts the login values back to nobody logged in, the state that the next two pictures show.
    app::resetLogin();
    save(shot(&mw), "04-main-window.png");
    save(withMenuOpen(mw, QStringLiteral("daily")), "05-menu-before-login.png");

    {
        // Filled in and drawn, but never confirmed: the rights for the later pictures are set by
        // hand below.
        auto* login = new form::Admin(*store, &mw);
        login->nameBox()->setValue(QStringLiteral("张明"));
        login->passwordBox()->setText(QStringLiteral("secret"));
        login->show();
        save(shot(login), "03-login.png");
        save(over(mw, login), "06-main-window-with-login.png");
        login->close();
    }

    // A reference to the values the whole program shares, not a copy. After each change
    // announceLogin has to be called, so that the menus follow the new rights.
    app::LoginValues& v = app::login();
    v.purview = 1;
    v.flags.fill(true);
    app::announceLogin();
    save(withMenuOpen(mw, QStringLiteral("daily")), "07-menu-daily-administrator.png");
    save(withMenuOpen(mw, QStringLiteral("basic")), "08-menu-master-data-administrator.png");
    v.purview = 3;
    // Clears every right first, so that the four set next are the operator's whole list.
    v.flags.fill(false);
    for (auto r : {app::Right::pckdj, app::Right::prkdj, app::Right::pckth, app::Right::prkth})
        v.setFlag(r, true);
    app::announceLogin();
    save(withMenuOpen(mw, QStringLiteral("help")), "09-menu-help-ordinary-operator.png");

    {
        // The help browser as F1 in the stock-out screen opens it, with a second group open.
        auto* help = qobject_cast<form::Help*>(menu::openHelp(QStringLiteral("chukudj"), *store, &mw));
        // Counted from 0, so this opens the third group of the contents.
        help->tree()->topLevelItem(2)->setExpanded(true);
        save(shot(help), "13-help.png");
        save(over(mw, help), "14-main-window-with-help.png");
        help->close();
    }
    {
        QWidget* about = menu::openScreen(QStringLiteral("about"), *store, &mw);
        save(shot(about), "15-about.png");
        save(over(mw, about), "16-main-window-with-about.png");
        about->close();
    }

    // ---- administration ----
    v.purview = 1;
    v.flags.fill(true);
    app::announceLogin();
    save(withMenuOpen(mw, QStringLiteral("system")), "17-menu-system-administrator.png");
    // Screens answer their questions Yes while they are drawn; no box is shown.
    msgbox::setHook([](const msgbox::Shown&) { return true; });
    // An operator of level 4 whose rights are given one by one. The rights screen further down
    // picks this row by its name, so the two must match.
    store->insertNamed(db::tables::purview, {{"操作员编号", QStringLiteral("0004")},
                                             {"操作员姓名", QStringLiteral("赵强")},
                                             {"密码", db::password::hash(QStringLiteral("demo"))},
                                             {"权限级别", QStringLiteral("4")},
                                             {"库存查询", true},
                                             {"出库查询", true},
                                             {"入库查询", true},
                                             {"商品信息", true}});
    {
        auto* s = qobject_cast<form::ModifyPassword*>(menu::openScreen(QStringLiteral("modifypassword"), *store, &mw));
        s->nameBox()->setValue(QStringLiteral("张明"));
        s->passwordBox()->setText(QStringLiteral("secret"));
        save(shot(s), "51-operators.png");
        // Confirms the operator with the old password. The new one is then typed but its repeat
        // left unfinished, and nothing is submitted, so the password stays the same.
        s->confirmButton()->click();
        s->newPasswordBox()->setText(QStringLiteral("newpass"));
        s->confirmBox()->setText(QStringLiteral("newpa"));
        save(shot(s), "52-operators-confirmed.png");
        s->usersButton()->click();
        form::UserEditor* e = s->editor();
        // Moves from the first operator to the next, so that the picture shows the editor on a row
        // other than the administrator's.
        e->nextButton()->click();
        save(shot(e), "53-user-editor.png");
        e->addButton()->click();
        e->numberBox()->setText(QStringLiteral("0005"));
        e->levelBox()->setText(QStringLiteral("3"));
        e->nameBox()->setText(QStringLiteral("陈刚"));
        e->passwordBox()->setText(QStringLiteral("chen"));
        save(shot(e), "54-user-editor-adding.png");
        // Gives up the new operator after the picture, so 0005 is never stored.
        e->cancelButton()->click();
        save(over(mw, s), "55-main-window-with-operators.png");
        // The editor is left before the screen that opened it is closed.
        e->exitButton()->click();
        s->close();
    }
    {
        auto* s = qobject_cast<form::FPurview*>(menu::openScreen(QStringLiteral("fpurview"), *store, &mw));
        save(shot(s), "56-rights-opening.png");
        s->nameList()->setCurrentIndex(s->nameList()->findText(QStringLiteral("赵强")));
        // Choosing from code doesn't send activated, which Qt keeps for a choice made by the user.
        // It is sent by hand here so that the screen loads the operator's rights.
        emit s->nameList()->activated(s->nameList()->currentIndex());
        // The boxes are picked by their place in flagBoxes, counted from 0, so a change of that
        // order ticks other rights in the picture. A click toggles a box.
        s->flagBoxes()[13]->click();
        s->flagBoxes()[15]->click();
        save(shot(s), "57-rights-custom-operator.png");
        s->close();
    }
    {
        QDir().mkpath(QDir::current().absoluteFilePath(QStringLiteral("bak")));
        auto* s = qobject_cast<form::CopyScreen*>(menu::openScreen(QStringLiteral("databasebak"), *store, &mw));
        save(shot(s), "58-backup.png");
        s->startButton()->click();
        // Waits until the bar has reached 37, to catch the backup half way. At most 250 turns of
        // 10 ms each, about two and a half seconds and the time the events take, so a backup that
        // doesn't get there can't hang the run.
        for (int i = 0; i < 250 && s->progressBar()->value() < 37; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        save(shot(s), "59-backup-running.png");
        s->close();
        // The message of a finished backup is built by hand, because the screen was closed without
        // waiting for its end.
        auto box = msgbox::build(nullptr, msgbox::Kind::Warning, QStringLiteral("操作成功"),
                                 QStringLiteral("数据备份成功！\n\n备份数据路径为：\n") + form::CopyScreen::defaultPath());
        box->show();
        save(shot(box.get()), "60-backup-done.png");
    }
    {
        auto* s = qobject_cast<form::CopyScreen*>(menu::openScreen(QStringLiteral("databasebackup"), *store, &mw));
        save(shot(s), "61-restore.png");
        save(over(mw, s), "62-main-window-with-restore.png");
        s->close();
        // A restore refused: the file named, nothing changed.
        QFile damaged(QDir::current().absoluteFilePath(QStringLiteral("bak/partsdb.db")));
        damaged.open(QIODevice::ReadWrite);
        // Cuts the backup copy to a third of its length, which makes it unusable as a database.
        // The program's own data isn't touched.
        damaged.resize(damaged.size() / 3);
        damaged.close();
        QString text;
        // A refusal can come in two ways, thrown as an error or noted by the job as its failure.
        // Both are collected into the same text for the box below.
        try {
            db::RestoreJob job(*store, QDir::current().absoluteFilePath(QStringLiteral("bak")));
            while (!job.finished())
                QThread::msleep(1);
            if (auto f = job.failure())
                text = f->message();
        } catch (const db::Error& e) {
            text = e.message();
        }
        auto box = msgbox::build(nullptr, msgbox::Kind::Stop, QStringLiteral("数据恢复 "), text);
        box->show();
        save(shot(box.get()), "63-restore-refused.png");
    }
    {
        // The import: a customer list from a spreadsheet, previewed over a table that has rows.
        for (auto [code, name] : {std::pair{"KH00001", "上海汽配有限公司"}, std::pair{"KH00002", "北京东风汽修厂"}})
            store->insertNamed(db::tables::kh, {{"客户编号", QString::fromUtf8(code)}, {"客户全称", QString::fromUtf8(name)},
                                                {"电话", QStringLiteral("021-6543210")}});
        const QString csv = QDir::current().absoluteFilePath(QStringLiteral("客户名单.csv"));
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        // Written in GB18030, not UTF-8, so the import has to recognise the encoding of a file
        // such as a Chinese spreadsheet saves.
        QStringEncoder gb("GB18030");
        // The rows are chosen to differ: KH00001 comes with another phone number than the stored
        // one, KH00002 appears twice, two customers have no code, and KH0005 has a shorter code
        // than the rest. The heading names some columns differently from the table, which gives
        // the mapping page something to do.
        f.write(gb.encode(QStringLiteral(
            "客户编号,客户名称,简称,地址,邮编,电话,联系人\r\n"
            "KH00001,上海汽配有限公司,上海汽配,上海市中山北路100号,200000,021-6543211,王经理\r\n"
            "KH00002,北京东风汽修厂,东风汽修,北京市朝阳区建国路8号,100000,021-6543210,\r\n"
            ",广州永盛汽车配件行,永盛,广州市天河区天河路1号,510000,020-8888888,陈先生\r\n"
            ",深圳鹏城汽车服务有限公司,鹏城,深圳市福田区深南大道2000号,518000,0755-2222222,李小姐\r\n"
            "KH0005,杭州西湖汽修,西湖,杭州市西湖区,310000,0571-1111111,\r\n"
            "KH00002,北京东风汽修厂（重复）,,,,,\r\n")));
        f.close();
        auto* s = new form::ImportData(*store, &mw, {db::tables::spinfo, db::tables::yginfo, db::tables::kh, db::tables::gys});
        s->resize(900, 720); // as on a desktop (the offscreen screen is smaller)
        // The third entry of the list of tables given above, the customers. Change that list and
        // this index has to follow.
        s->targetList()->setCurrentIndex(2);
        s->pathBox()->setText(QDir::toNativeSeparators(csv));
        s->readButton()->click();
        save(shot(s), "80-import-mapping.png");
        // The last step taken: the screen is closed after the preview and no import is started.
        s->previewButton()->click();
        save(shot(s), "81-import-preview.png");
        s->close();
    }
    {
        // The books check over a few tickets, two of them faulty.
        for (auto [code, name] : {std::pair{"SP00001", "刹车片"}, std::pair{"SP00002", "火花塞"}})
            store->insertNamed(db::tables::spinfo, {{"产品编号", QString::fromUtf8(code)}, {"产品名称", QString::fromUtf8(name)}});
        // Writes one stock-in line and books it into the stock in the same transaction, so that
        // neither is kept without the other. At a price of 5, a quantity of 10 gives an amount of
        // 50.
        auto line = [&](const char* number, const char* code, int qty, const char* partner) {
            const db::ticket::Kind& k = db::ticket::Kind::of(db::Movement::StockIn);
            db::Row r(db::schema::table(k.registerTable));
            r.set(k.numberField, QString::fromUtf8(number));
            r.set("产品编号", QString::fromUtf8(code));
            r.set("数量", db::Fixed2::fromUnits(qty));
            r.set("进价", db::Fixed2::fromUnits(5));
            r.set("金额", db::Fixed2::fromUnits(5 * qty));
            r.set(k.partnerField, QString::fromUtf8(partner));
            r.set(k.dateField, QDate(2003, 7, 17));
            db::Transaction tx(*store);
            store->insert(r);
            store->applyToStock(db::Movement::StockIn, r);
            tx.commit();
        };
        line("2003-07-17rkd0001", "SP00001", 10, "上海汽配");
        line("2003-07-17rkd0001", "SP00002", 4, "上海汽配");
        // This ticket is made to stand out: SP00003 isn't among the goods added in the loop above,
        // and the two lines name different suppliers under one ticket number.
        line("2003-07-17rkd0002", "SP00003", 2, "上海汽配");
        line("2003-07-17rkd0002", "SP00001", 1, "广州永盛");
        auto* s = qobject_cast<form::BooksCheck*>(menu::openScreen(QStringLiteral("bookscheck"), *store, &mw));
        s->resize(900, 560);
        s->startButton()->click();
        // The check goes on while events are handled, so they are run until it reports its end,
        // for up to 20 ms at a time.
        while (s->checking())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        save(shot(s), "82-books-check.png");
        s->close();
    }
    msgbox::clearHook();

    {
        // The report screens over a few tickets, and the preview of the stock-out vouchers.
        store->update(db::tables::bdwdy, db::Condition(),
                      {{"单位名称", [](const db::Row&) { return db::Value(QStringLiteral("顺达汽车配件有限公司")); }},
                       {"地址", [](const db::Row&) { return db::Value(QStringLiteral("长春市南关区人民大街 1234 号")); }},
                       {"电话", [](const db::Row&) { return db::Value(QStringLiteral("0431-8888 6666")); }}});
        const char* names[] = {"离合器片", "刹车片", "机油滤清器", "空气滤芯", "火花塞", "雨刮片"};
        // Eight tickets on the days from 11 to 18 July with 1 + t % 4 lines: the third has four,
        // the fourth just one. Single and longer tickets both turn up in the reports and vouchers.
        for (int t = 1; t <= 8; ++t) {
            for (int l = 0; l < 1 + t % 4; ++l) {
                // Writes the same line once as a sale and once as a purchase. out picks the column
                // names, which differ between the two registers.
                for (std::string_view table : {db::tables::ckdj, db::tables::rkdj}) {
                    const bool out = table == db::tables::ckdj;
                    db::Row r(db::schema::table(table));
                    r.set(out ? "出库票号" : "入库票号", QStringLiteral("2003-07-%1%2%3").arg(10 + t).arg(out ? "ckd" : "rkd").arg(t, 4, 10, QLatin1Char('0')));
                    r.set("产品编号", QStringLiteral("SP%1").arg(t * 10 + l, 5, 10, QLatin1Char('0')));
                    r.set("零件号", QStringLiteral("16%1-00012").arg(t * 10 + l));
                    r.set("产品名称", QString::fromUtf8(names[(t + l) % 6]));
                    r.set("车型", QStringLiteral("解放CA141"));
                    r.set("产地", QStringLiteral("长春"));
                    r.set("货位", QStringLiteral("A-0%1").arg(l + 1));
                    r.set("单位", QStringLiteral("个"));
                    const db::Fixed2 qty = db::Fixed2::fromUnits(1 + (t + l) % 5), price = db::Fixed2::fromCents(1250 + 100 * l);
                    r.set("数量", qty);
                    r.set(out ? "单价" : "进价", price);
                    r.set("金额", qty.times(price));
                    r.set(out ? "客户全称" : "供应商全称", QString::fromUtf8(out ? "顺达汽修厂" : "东风汽配供应公司"));
                    r.set(out ? "出库日期" : "入库日期", QDate(2003, 7, 10 + t));
                    r.set("操作员", QStringLiteral("张明"));
                    r.set("经手人", QStringLiteral("李华"));
                    r.set("结算方式", QStringLiteral("现金"));
                    store->insert(r);
                }
            }
            // One stock row for each ticket, for its first product. Tickets 3 and 6 get a quantity
            // of zero, so that the stock report shows sold-out goods; ticket 4 gets 40 at 12.50,
            // an amount of 500.00.
            store->insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP%1").arg(t * 10, 5, 10, QLatin1Char('0'))},
                                                {"零件号", QStringLiteral("16%1-00012").arg(t * 10)},
                                                {"产品名称", QString::fromUtf8(names[t % 6])},
                                                {"单位", QStringLiteral("个")},
                                                {"库存数量", db::Fixed2::fromUnits(t % 3 == 0 ? 0 : 10 * t)},
                                                {"进价", db::Fixed2::fromCents(1250)},
                                                {"库存金额", db::Fixed2::fromUnits(t % 3 == 0 ? 0 : 10 * t).times(db::Fixed2::fromCents(1250))}});
        }
        struct Shot {
            const char* form;
            const char* file;
        } shots[] = {{"chukureports", "70-chukureports.png"}, {"rukureports", "71-rukureports.png"}, {"kcreports", "72-kcreports.png"}};
        for (const Shot& sh : shots) {
            QWidget* w = menu::openScreen(QString::fromLatin1(sh.form), *store, &mw);
            save(shot(w), sh.file);
            // The preview is opened from the stock-out report alone. It is a child of that screen,
            // so it is found there and has to be drawn before the screen closes.
            if (QString::fromLatin1(sh.form) == QStringLiteral("chukureports")) {
                w->findChild<QPushButton*>(QStringLiteral("cpreview"))->click();
                auto* preview = w->findChild<report::PreviewWindow*>();
                preview->resize(1180, 860);
                settle();
                save(shot(preview), "73-preview.png");
            }
            w->close();
        }
    }
    {
        // This box and the two after it are built directly, which shows messages of startup and
        // login without bringing about the cases they belong to.
        auto box = msgbox::build(nullptr, msgbox::Kind::Stop, QStringLiteral("系统启动"),
                                 QStringLiteral("数据文件 /opt/ardenvo/database/partsdb.db 已损坏。"
                                                "\n\n程序无法继续运行，即将退出。"));
        box->show();
        save(shot(box.get()), "10-stop-box.png");
    }
    {
        auto box = msgbox::build(nullptr, msgbox::Kind::Question, QStringLiteral("系统登录"), QStringLiteral("真的想要退出吗？"));
        box->show();
        save(shot(box.get()), "11-question-box.png");
    }
    {
        auto box = msgbox::build(nullptr, msgbox::Kind::Warning, QStringLiteral("首次使用"),
                                 QStringLiteral("两次输入的密码不一致，请重新输入！"));
        box->show();
        save(shot(box.get()), "12-warning-box.png");
    }

    // The record and movement screens in their everyday states, each question they ask answered
    // Yes (a note of any warning or stop box but the success of a save: none should come).
    msgbox::setHook([](const msgbox::Shown& b) {
        // An unexpected box still gets a yes, so the run goes on; its text on stderr is the sign
        // that a screen didn't take the sample data as meant.
        if (b.kind != msgbox::Kind::Question && b.text != QStringLiteral("数据保存完毕！"))
            std::fprintf(stderr, "box: %s: %s\n", qPrintable(b.title), qPrintable(b.text));
        return true;
    });
    // The pictures above left these values shared by the program, so the administrator's rights
    // are set again to make every screen below available.
    v.purview = 1;
    v.flags.fill(true);
    app::announceLogin();
    {
        QWidget* goods = menu::openScreen(QStringLiteral("spmanage"), *store, &mw);
        save(shot(goods), "20-spmanage-0-empty.png");
        goods->close();
    }
    // The order from here on matters. The record screens search these goods and partners, the
    // movement screens are drawn once before the sample tickets are saved and once after, and
    // saving the tickets needs the goods to be there.
    samples::fillMasterData(*store);
    recordScreens(*store, mw);
    emptyMovementScreens(*store, mw);
    samples::saveTickets(*store, today);
    movementScreens(*store, mw);
    labelScreens(*store, mw);
    msgbox::clearHook();


    // Added last, so that these rows don't show in the pictures taken so far. enquiryScreens sets
    // a hook of its own, which is why the one used above is cleared first.
    enquiryData(*store);
    enquiryScreens(*store, mw);
    // Runs after enquiryData because it selects a row of the stock list.
    listExportMenu(*store, mw);
    mw.hide();
    return 0;
}

// Every screen the menu opens, with its books made unreadable behind the open store (another
// program empties both data files while the screen is up): whatever the user then clicks,
// types or picks, the failure is told in a box and nothing escapes a handler to end the program.
// The screen stays open, or closes cleanly where the control clicked closes it.

#include "database/schema.h"
#include "menu/screens.h"
#include "session/session.h"
#include "session/setting.h"
#include "support/boxes.h"
#include "support/operators.h"
#include "support/tempdir.h"
#include "widgets/dateedit.h"
#include "widgets/numberedit.h"
#include "widgets/savepath.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <set>

using testing_support::Boxes;
using testing_support::TempData;

namespace {

struct FormCase {
    const char* name; // the case's name (ASCII)
    QString form;     // the form name the menu opens it under
    // A screen whose failure needs more than a local mend: the test then expects the escape,
    // and says so once it is mended.
    bool knownToEscape = false;
};

std::ostream& operator<<(std::ostream& o, const FormCase& c) { return o << c.name; }

const FormCase kForms[] = {
    {"admin", QStringLiteral("admin")},
    {"companyinfo", QStringLiteral("设置本单位信息")},
    {"spmanage", QStringLiteral("spmanage")},
    {"khmanage", QStringLiteral("khmanage")},
    {"gysmanage", QStringLiteral("gysmanage")},
    {"ygmanage", QStringLiteral("ygmanage")},
    {"chukudj", QStringLiteral("chukudj")},
    {"rukudj", QStringLiteral("rukudj")},
    {"chukuth", QStringLiteral("chukuth")},
    {"rukuth", QStringLiteral("rukuth")},
    {"kcquery", QStringLiteral("kcquery")},
    {"kcpandian", QStringLiteral("kcpandian")},
    {"chukuquery", QStringLiteral("chukuquery")},
    {"rukuquery", QStringLiteral("rukuquery")},
    {"ckthquery", QStringLiteral("ckthquery")},
    {"rkthquery", QStringLiteral("rkthquery")},
    {"chukureports", QStringLiteral("chukureports")},
    {"rukureports", QStringLiteral("rukureports")},
    {"kcreports", QStringLiteral("kcreports")},
    {"labelprint", QStringLiteral("labelprint")},
    {"importdata", QStringLiteral("importdata")},
    {"modifypassword", QStringLiteral("modifypassword")},
    {"fpurview", QStringLiteral("fpurview")},
    {"databasebak", QStringLiteral("databasebak")},
    {"databasebackup", QStringLiteral("databasebackup")},
    {"bookscheck", QStringLiteral("bookscheck")},
    {"help", QStringLiteral("help")},
    {"about", QStringLiteral("about")},
};

// The day of the seeded tickets, typed into every date box.
const QDate kDay(2026, 1, 5);

// A few rows in every table a screen lists, so that lists, steps and lookups have something to
// read before the books go.
void seed(db::Store& s)
{
    // What the sweep types into every box opens the login and the operators' editor too.
    testing_support::addOperator(s, QStringLiteral("0002"), QStringLiteral("SP00001"), QStringLiteral("SP00001"),
                                 QStringLiteral("1"), testing_support::allRights());
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00001")}, {"零件号", QStringLiteral("0001-0012")},
                                       {"产品名称", QStringLiteral("活塞")}});
    s.insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}, {"简称", QStringLiteral("客户一")}});
    s.insertNamed(db::tables::gys, {{"供应商编号", QStringLiteral("GYS00001")}, {"简称", QStringLiteral("供应商一")}});
    s.insertNamed(db::tables::yginfo, {{"员工编号", QStringLiteral("YG00001")}, {"员工姓名", QStringLiteral("李明")}});
    s.insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP00001")}, {"零件号", QStringLiteral("0001-0012")},
                                   {"产品名称", QStringLiteral("活塞")}});
    s.insertNamed(db::tables::ckdj, {{"出库票号", QStringLiteral("2026-01-05-001")}, {"出库日期", kDay},
                                     {"产品编号", QStringLiteral("SP00001")}});
    s.insertNamed(db::tables::rkdj, {{"入库票号", QStringLiteral("2026-01-05-001")}, {"入库日期", kDay},
                                     {"产品编号", QStringLiteral("SP00001")}});
}

// Another program empties both data files behind the open store: every table is gone.
void dropEveryTable(const QString& dir)
{
    for (const char* file : {"partsdb.db", "infodb.db"}) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((dir + u'/' + QLatin1String(file)).toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_busy_timeout(raw, 5000);
        std::vector<std::string> names;
        sqlite3_exec(
            raw, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
            [](void* out, int, char** values, char**) {
                static_cast<std::vector<std::string>*>(out)->emplace_back(values[0]);
                return 0;
            },
            &names, nullptr);
        EXPECT_FALSE(names.empty()) << file;
        for (const std::string& name : names) {
            const std::string drop = "DROP TABLE \"" + name + "\"";
            EXPECT_EQ(sqlite3_exec(raw, drop.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << file << " " << name;
        }
        sqlite3_close(raw);
    }
}

// A control of a window, named by its kind, its words and its place among its kind.
struct Control {
    QPointer<QObject> object;
    QString id;
};

QString wordsOf(QObject* o)
{
    QString words;
    if (auto* a = qobject_cast<QAction*>(o))
        words = a->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        words = b->text().isEmpty() ? b->toolTip() : b->text();
    if (words.isEmpty())
        words = o->objectName();
    return words;
}

// What a user can reach in the window, in the order the window made it.
std::vector<Control> controlsOf(QWidget* window)
{
    std::vector<Control> out;
    std::map<QString, int> seen;
    for (QObject* o : window->findChildren<QObject*>()) {
        QString kind;
        // A list's corner button, a tab bar's scroll arrows and a list's headers are the
        // widgets' own parts, not the screen's controls.
        if (qobject_cast<QAbstractItemView*>(o->parent()) || qobject_cast<QTabBar*>(o->parent()) || qobject_cast<QHeaderView*>(o))
            continue;
        if (qobject_cast<QAbstractButton*>(o))
            kind = QStringLiteral("button");
        else if (qobject_cast<QTabBar*>(o))
            kind = QStringLiteral("tabs");
        else if (qobject_cast<QComboBox*>(o))
            kind = QStringLiteral("combo");
        else if (auto* e = qobject_cast<QLineEdit*>(o); e && !qobject_cast<QComboBox*>(e->parent()))
            kind = QStringLiteral("edit");
        else if (auto* v = qobject_cast<QAbstractItemView*>(o); v && v->window() == window)
            kind = QStringLiteral("list");
        else if (auto* a = qobject_cast<QAction*>(o); a && !a->isSeparator() && !qobject_cast<QLineEdit*>(a->parent()))
            kind = QStringLiteral("action");
        if (kind.isEmpty())
            continue;
        if (auto* w = qobject_cast<QWidget*>(o); w && w->window() != window)
            continue; // a combo's popup, a dialog of its own
        const QString base = kind + u' ' + wordsOf(o);
        out.push_back({o, base + u'#' + QString::number(seen[base]++)});
    }
    return out;
}

// Brings the tab pages holding w to the front, as a user clicks their tabs.
void bringForward(QWidget* w)
{
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
        if (tabs && tabs->indexOf(p) >= 0 && tabs->currentIndex() != tabs->indexOf(p)) {
            QTabBar* bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(p)).center());
        }
    }
}

QWidget* keyTarget(QWidget* w)
{
    while (w->focusProxy())
        w = w->focusProxy();
    return w;
}

void keys(QWidget* w, std::initializer_list<Qt::Key> ks)
{
    w->setFocus(Qt::OtherFocusReason);
    for (Qt::Key k : ks) {
        QPointer<QWidget> target = keyTarget(w);
        if (!target)
            return;
        QTest::keyClick(target, k);
    }
}

// Types over what the box holds: a code of the seeded books into a list box, their day into a
// date box, a digit elsewhere.
void typeOver(QWidget* w, const QString& text)
{
    w->setFocus(Qt::OtherFocusReason);
    QWidget* target = keyTarget(w);
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    QTest::keyClicks(target, text);
}

// What a user types into the box: the seeded books' day, a number, their product's code.
QString textFor(QLineEdit* e)
{
    if (qobject_cast<widgets::DateEdit*>(e))
        return app::Settings::instance().formatDate(kDay);
    if (qobject_cast<widgets::NumberEdit*>(e))
        return QStringLiteral("1");
    return QStringLiteral("SP00001");
}

// The acts a user can do on the control, one after another.
std::vector<std::pair<QString, std::function<void()>>> actsOn(QObject* o)
{
    std::vector<std::pair<QString, std::function<void()>>> acts;
    QPointer<QObject> p = o;
    auto widget = [p] { return qobject_cast<QWidget*>(p.data()); };
    if (qobject_cast<QAction*>(o)) {
        acts.push_back({"trigger", [p] {
                            if (auto* a = qobject_cast<QAction*>(p.data()); a && a->isEnabled())
                                a->trigger();
                        }});
    } else if (qobject_cast<QAbstractButton*>(o)) {
        acts.push_back({"click", [widget] {
                            if (QWidget* b = widget())
                                QTest::mouseClick(b, Qt::LeftButton);
                        }});
    } else if (auto* bar = qobject_cast<QTabBar*>(o)) {
        for (int i = 0; i < bar->count(); ++i)
            acts.push_back({QStringLiteral("tab %1").arg(i), [p, i] {
                                if (auto* b = qobject_cast<QTabBar*>(p.data()); b && i < b->count())
                                    QTest::mouseClick(b, Qt::LeftButton, {}, b->tabRect(i).center());
                            }});
    } else if (auto* c = qobject_cast<QComboBox*>(o)) {
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Up})
            acts.push_back({QStringLiteral("key %1").arg(QKeySequence(k).toString()), [widget, k] {
                                if (QWidget* w = widget())
                                    keys(w, {k});
                            }});
        // The list opened (F4) and a row picked in it with the arrow key and Enter.
        acts.push_back({"pick from the list", [p] {
                            auto* box = qobject_cast<QComboBox*>(p.data());
                            if (!box)
                                return;
                            box->setFocus(Qt::OtherFocusReason);
                            QTest::keyClick(keyTarget(box), Qt::Key_F4);
                            if (!box->view()->isVisible())
                                return;
                            QTest::keyClick(box->view(), Qt::Key_Down);
                            if (p && box->view()->isVisible())
                                QTest::keyClick(box->view(), Qt::Key_Return);
                            if (p && box->view()->isVisible())
                                box->hidePopup();
                        }});
        if (c->isEditable())
            acts.push_back({"type and Enter", [widget] {
                                if (QWidget* w = widget()) {
                                    typeOver(w, QStringLiteral("SP00001"));
                                    if (widget())
                                        keys(w, {Qt::Key_Return});
                                }
                            }});
    } else if (qobject_cast<QLineEdit*>(o)) {
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_PageDown, Qt::Key_PageUp})
            acts.push_back({QStringLiteral("key %1").arg(QKeySequence(k).toString()), [widget, k] {
                                if (QWidget* w = widget())
                                    keys(w, {k});
                            }});
        acts.push_back({"type and Enter", [widget] {
                            if (auto* e = qobject_cast<QLineEdit*>(widget()); e && !e->isReadOnly()) {
                                typeOver(e, textFor(e));
                                if (widget())
                                    keys(e, {Qt::Key_Return});
                            }
                        }});
    } else if (auto* v = qobject_cast<QAbstractItemView*>(o)) {
        acts.push_back({"click first", [p] {
                            auto* view = qobject_cast<QAbstractItemView*>(p.data());
                            if (view && view->model() && view->model()->rowCount() > 0) {
                                const QRect r = view->visualRect(view->model()->index(0, 0));
                                if (r.isValid())
                                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
                            }
                        }});
        (void)v;
        acts.push_back({"double-click first", [p] {
                            auto* view = qobject_cast<QAbstractItemView*>(p.data());
                            if (view && view->model() && view->model()->rowCount() > 0) {
                                const QRect r = view->visualRect(view->model()->index(0, 0));
                                if (r.isValid())
                                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
                            }
                        }});
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Return, Qt::Key_Delete})
            acts.push_back({QStringLiteral("key %1").arg(QKeySequence(k).toString()), [widget, k] {
                                if (QWidget* w = widget())
                                    keys(w, {k});
                            }});
    }
    return acts;
}

bool reachable(QObject* o, QWidget* window)
{
    if (auto* a = qobject_cast<QAction*>(o))
        return a->isEnabled();
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isEnabledTo(window))
        return false;
    if (!w->isVisible())
        bringForward(w);
    return w->isVisible() && w->isEnabled();
}

// Lets the posted work run: queued calls, closes, deletions.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class StoreFailsBehind : public ::testing::TestWithParam<FormCase> {
protected:
    void SetUp() override
    {
        app::resetLogin();
        app::login().purview = 1;
        app::login().flags.fill(true);
        app::announceLogin();
        menu::registerScreens();
        // A dialog left up by a control would hold the test; the user's Escape closes it.
        watchdog_.setInterval(200);
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        watchdog_.start();
    }
    void TearDown() override
    {
        savepath::clearHook();
        app::resetLogin();
    }

    // Does one act; an exception out of it is what the user's program would die of.
    void act(const QString& where, const std::function<void()>& f)
    {
        try {
            f();
            settle();
        } catch (const std::exception& e) {
            escaped(where + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        } catch (...) {
            escaped(where + QStringLiteral(": an exception"));
        }
    }

    // Told at once: an escape can leave the store in a state that ends the test program later.
    void escaped(const QString& what)
    {
        escapes_.push_back(what);
        if (!GetParam().knownToEscape)
            ADD_FAILURE() << "escaped its handler: " << what.toStdString();
    }

    // The windows a control opened: file dialogs and menus are closed, others are driven too.
    void takeNewWindows(const std::set<QWidget*>& before, std::vector<QPointer<QWidget>>& opened)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.count(w) || !w->isVisible())
                continue;
            if (qobject_cast<QFileDialog*>(w) || qobject_cast<QMenu*>(w)) {
                w->close();
                continue;
            }
            if (std::find(opened.begin(), opened.end(), w) == opened.end())
                opened.push_back(w);
        }
    }

    // Does every act on the control while it stays reachable; true when the window closed.
    bool actOn(const Control& c, QPointer<QWidget> window, const QString& name, QString* closer,
               std::vector<QPointer<QWidget>>& opened, const std::set<QWidget*>& before)
    {
        for (auto& [what, f] : actsOn(c.object)) {
            if (!window || !window->isVisible())
                return true;
            if (!c.object || !reachable(c.object, window))
                break;
            act(name + u' ' + c.id + u' ' + what, f);
            takeNewWindows(before, opened);
            if (!window || !window->isVisible()) {
                if (closer)
                    *closer = c.id;
                return true;
            }
        }
        return false;
    }

    // Every control of the window, round after round (a click may enable others); true when the
    // window closed, `closer` then naming the control that closed it.
    bool drive(QPointer<QWidget> window, const QString& name, const std::set<QString>& skip, QString* closer,
               std::vector<QPointer<QWidget>>& opened, const std::set<QWidget*>& before, int rounds)
    {
        for (int round = 0; round < rounds; ++round)
            for (const Control& c : controlsOf(window))
                if (!skip.count(c.id) && actOn(c, window, name, closer, opened, before))
                    return true;
        return false;
    }

    // Use as a user goes about it: every box filled in, then a button, the boxes again, the next
    // button, up to the `buttons`-th button clicked (a ticket begun and its line entered, a record
    // being added, a search run). True when the window closed.
    bool use(QPointer<QWidget> window, const QString& name, const std::set<QString>& skip, QString* closer,
             std::vector<QPointer<QWidget>>& opened, const std::set<QWidget*>& before, int buttons)
    {
        const std::vector<Control> controls = controlsOf(window);
        auto isButton = [](const Control& c) { return qobject_cast<QAbstractButton*>(c.object) != nullptr; };
        auto isAction = [](const Control& c) { return qobject_cast<QAction*>(c.object) != nullptr; };
        auto boxes = [&] {
            for (const Control& c : controls)
                if (!isButton(c) && !isAction(c) && !skip.count(c.id) && actOn(c, window, name, closer, opened, before))
                    return true;
            return false;
        };
        if (boxes())
            return true;
        int clicked = 0;
        for (const Control& c : controls) {
            if (!isButton(c) || skip.count(c.id) || !c.object || !reachable(c.object, window))
                continue;
            if (actOn(c, window, name, closer, opened, before) || boxes())
                return true;
            if (++clicked == buttons)
                break;
        }
        return false;
    }

    QTimer watchdog_;
    std::vector<QString> escapes_;
};

// When the books go: just after the screen opened; after use on good books (two rounds of
// every control, or the boxes filled and the first or the first two buttons clicked, as a ticket
// is begun and its line entered, a record added, a search run); or before the screen is opened.
enum class When { AfterOpening, AfterUse, AfterFirstButton, AfterSecondButton, BeforeOpening };

TEST_P(StoreFailsBehind, EveryControlTellsTheFailureAndNothingEscapes)
{
    const FormCase& c = GetParam();
    for (When when : {When::AfterOpening, When::AfterUse, When::AfterFirstButton, When::AfterSecondButton, When::BeforeOpening}) {
        const QString how = when == When::AfterOpening        ? QStringLiteral("[after opening] ")
                            : when == When::AfterUse          ? QStringLiteral("[after use] ")
                            : when == When::AfterFirstButton  ? QStringLiteral("[after the first button] ")
                            : when == When::AfterSecondButton ? QStringLiteral("[after the second button] ")
                                                              : QStringLiteral("[before opening] ");
        std::set<QString> closers;
        // One pass on fresh books for each control found to close the screen, the next pass
        // leaving it out; the last pass ends with the window's own close box.
        for (int pass = 0; pass < 12; ++pass) {
            TempData data;
            SKIP_ON_SERVER(data);
            seed(data.store());
            Boxes boxes;
            for (int i = 0; i < 4000; ++i)
                boxes.answer(i % 2 == 0);
            const QString out = data.home() + QStringLiteral("/out");
            QDir().mkpath(out);
            savepath::setHook([&](const QString&, const QString& suggested, const QString&) {
                return out + u'/' + QFileInfo(suggested).fileName();
            });
            std::set<QWidget*> before;
            for (QWidget* w : QApplication::topLevelWidgets())
                before.insert(w);

            if (when == When::BeforeOpening)
                dropEveryTable(data.dir());
            QPointer<QWidget> screen;
            act(how + c.form + QStringLiteral(" opening"), [&] { screen = menu::openScreen(c.form, data.store(), nullptr); });
            if (!screen) {
                // Refused, and the user told why: nothing to drive.
                EXPECT_EQ(when, When::BeforeOpening) << c.form.toStdString();
                ASSERT_GE(boxes.count(), 1);
                EXPECT_EQ(boxes.shown().back().kind, msgbox::Kind::Stop);
                EXPECT_EQ(boxes.shown().back().title, QStringLiteral("操作失败！"));
                break;
            }
            screen->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
            std::vector<QPointer<QWidget>> opened;
            QString closer;
            bool closed = false;
            // The windows the use opened (a preview) stay up, to meet the failure too.
            const QString good = how + c.form + QStringLiteral(" (good books)");
            if (when == When::AfterUse)
                closed = drive(screen, good, closers, &closer, opened, before, 2);
            else if (when == When::AfterFirstButton || when == When::AfterSecondButton)
                closed = use(screen, good, closers, &closer, opened, before, when == When::AfterFirstButton ? 1 : 2);
            if (when != When::BeforeOpening && !closed)
                dropEveryTable(data.dir());
            if (!closed)
                closed = drive(screen, how + c.form, closers, &closer, opened, before, 3);
            // The windows the screen opened, driven in turn.
            for (size_t i = 0; i < opened.size() && i < 8; ++i)
                if (opened[i] && opened[i] != screen)
                    drive(opened[i], how + c.form + QStringLiteral(" > ") + opened[i]->windowTitle(), {}, nullptr, opened,
                          before, 2);
            // Timers the acts started.
            act(how + c.form + QStringLiteral(" waiting"), [] { QTest::qWait(100); });

            const bool more = closed && !closer.isEmpty() && !closers.count(closer);
            if (more) {
                // A control that closes the screen on good books (Exit, or the login's Enter with
                // the right password) is left out of the next pass.
                closers.insert(closer);
            } else {
                EXPECT_TRUE(closed || (screen && screen->isVisible())) << how.toStdString() << "the screen went away unasked";
                if (screen)
                    act(how + c.form + QStringLiteral(" close box"), [&] { screen->close(); });
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!before.count(w))
                    w->deleteLater();
            if (screen)
                screen->deleteLater();
            settle();
            if (!more)
                break;
        }
    }

    QString all;
    for (const QString& e : escapes_)
        all += e + u'\n';
    if (c.knownToEscape)
        EXPECT_FALSE(escapes_.empty()) << "nothing escapes now: the case is mended, drop its mark";
    else
        EXPECT_TRUE(escapes_.empty()) << all.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forms, StoreFailsBehind, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& i) { return std::string(i.param.name); });

} // namespace

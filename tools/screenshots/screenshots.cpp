// Renders every window the program has to PNG files, so that anyone can look at each screen
// without a desktop. Runs under the offscreen platform on a fresh data directory in a
// temporary folder; each window is drawn with a plain caption bar, since there is no window
// manager to draw one.
//   cmake --build build --target screenshots    (or: tools/screenshots.sh [folder])

#include "database/password.h"
#include "database/store.h"
#include "form/admin.h"
#include "form/help.h"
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

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

QString outDir;

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The window's contents under a caption bar such as a desktop draws.
QImage framed(QWidget* w, const QImage& content)
{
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
    if (w->windowFlags() & Qt::WindowCloseButtonHint)
        p.drawText(QRect(img.width() - 36, 0, 30, bar), Qt::AlignCenter, QStringLiteral("✕"));
    p.drawImage(1, bar, content);
    return img;
}

QImage shot(QWidget* w)
{
    settle();
    return framed(w, w->grab().toImage());
}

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
    QMenu* m = bar->findChild<QMenu*>(group);
    QImage img = mw.grab().toImage();
    m->popup(bar->mapToGlobal(bar->actionGeometry(m->menuAction()).bottomLeft()));
    settle();
    const QPoint at = bar->mapTo(&mw, bar->actionGeometry(m->menuAction()).bottomLeft());
    const QImage list = m->grab().toImage();
    {
        QPainter p(&img);
        p.fillRect(QRect(at + QPoint(3, 3), list.size()), QColor(0, 0, 0, 60));
        p.drawImage(at, list);
        p.setPen(QColor(0x90, 0x98, 0xa4));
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
    const QPoint at((img.width() - win.width()) / 2, (img.height() - win.height()) / 2);
    p.fillRect(QRect(at + QPoint(5, 5), win.size()), QColor(0, 0, 0, 70));
    p.drawImage(at, win);
    p.end();
    return framed(&mw, img);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(outDir);
    outDir = QDir(outDir).absolutePath();

    // A home folder of its own, with the program's pictures and a fresh data directory.
    QTemporaryDir home;
    QDir().mkpath(QDir(home.path()).filePath(QStringLiteral("images")));
    const QDir pics(QDir(app::programFolder()).filePath(QStringLiteral("images")));
    for (const QString& f : pics.entryList(QDir::Files))
        QFile::copy(pics.filePath(f), QDir(home.path()).filePath(QStringLiteral("images/") + f));
    app::enterHomeFolder(home.path());
    app::applySettings();
    db::password::setCost(db::password::Cost::Minimal);

    {
        app::FirstRunDialog d;
        d.numberBox()->setText(QStringLiteral("0001"));
        d.nameBox()->setText(QStringLiteral("张明"));
        d.show();
        save(shot(&d), "02-first-start.png");
    }

    db::Store::create(app::dataDirectory(), {QStringLiteral("0001"), QStringLiteral("张明"), QStringLiteral("secret")});
    auto store = db::Store::open(app::dataDirectory());
    for (auto [number, name] : {std::pair{"0002", "李华"}, std::pair{"0003", "王芳"}})
        store->insertNamed(db::tables::purview, {{"操作员编号", QString::fromUtf8(number)},
                                                 {"操作员姓名", QString::fromUtf8(name)},
                                                 {"密码", db::password::hash(QStringLiteral("demo"))},
                                                 {"权限级别", QStringLiteral("3")}});
    menu::registerScreens();

    {
        auto* s = new app::Splash(nullptr, 3600 * 1000);
        s->show();
        save(shot(s), "01-splash.png");
        s->close();
    }

    app::MainWindow mw(*store);
    mw.setWindowTitle(app::mainCaption());
    mw.setCentralWidget(new app::DesktopCover(&mw));
    menu::install(mw, {[](const QString&) {}, [] {}});
    mw.resize(1280, 800);
    mw.show();
    app::resetLogin();
    save(shot(&mw), "04-main-window.png");
    save(withMenuOpen(mw, QStringLiteral("daily")), "05-menu-before-login.png");

    {
        auto* login = new form::Admin(*store, &mw);
        login->nameBox()->setValue(QStringLiteral("张明"));
        login->passwordBox()->setText(QStringLiteral("secret"));
        login->show();
        save(shot(login), "03-login.png");
        save(over(mw, login), "06-main-window-with-login.png");
        login->close();
    }

    app::LoginValues& v = app::login();
    v.purview = 1;
    v.flags.fill(true);
    app::announceLogin();
    save(withMenuOpen(mw, QStringLiteral("daily")), "07-menu-daily-administrator.png");
    save(withMenuOpen(mw, QStringLiteral("basic")), "08-menu-master-data-administrator.png");
    v.purview = 3;
    v.flags.fill(false);
    for (auto r : {app::Right::pckdj, app::Right::prkdj, app::Right::pckth, app::Right::prkth})
        v.setFlag(r, true);
    app::announceLogin();
    save(withMenuOpen(mw, QStringLiteral("help")), "09-menu-help-ordinary-operator.png");

    {
        // The help browser as F1 in the stock-out screen opens it, with a second group open.
        auto* help = qobject_cast<form::Help*>(menu::openHelp(QStringLiteral("chukudj"), *store, &mw));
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

    {
        // The report screens over a few tickets, and the preview of the stock-out vouchers.
        store->update(db::tables::bdwdy, db::Condition(),
                      {{"单位名称", [](const db::Row&) { return db::Value(QStringLiteral("顺达汽车配件有限公司")); }},
                       {"地址", [](const db::Row&) { return db::Value(QStringLiteral("长春市南关区人民大街 1234 号")); }},
                       {"电话", [](const db::Row&) { return db::Value(QStringLiteral("0431-8888 6666")); }}});
        const char* names[] = {"离合器片", "刹车片", "机油滤清器", "空气滤芯", "火花塞", "雨刮片"};
        for (int t = 1; t <= 8; ++t) {
            for (int l = 0; l < 1 + t % 4; ++l) {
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
        } shots[] = {{"chukureports", "17-chukureports.png"}, {"rukureports", "18-rukureports.png"}, {"kcreports", "19-kcreports.png"}};
        for (const Shot& sh : shots) {
            QWidget* w = menu::openScreen(QString::fromLatin1(sh.form), *store, &mw);
            save(shot(w), sh.file);
            if (QString::fromLatin1(sh.form) == QStringLiteral("chukureports")) {
                w->findChild<QPushButton*>(QStringLiteral("cpreview"))->click();
                auto* preview = w->findChild<report::PreviewWindow*>();
                preview->resize(1180, 860);
                settle();
                save(shot(preview), "20-preview.png");
            }
            w->close();
        }
    }
    {
        auto box = msgbox::build(nullptr, msgbox::Kind::Stop, QStringLiteral("系统启动"),
                                 QStringLiteral("数据文件 /opt/ardenvo/database/partsdb 已损坏（file is not a database）。"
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
    mw.hide();
    return 0;
}

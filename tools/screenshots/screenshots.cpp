// Renders every window the program has to PNG files, so that anyone can look at each screen
// without a desktop. Runs under the offscreen platform on a fresh data directory in a
// temporary folder; each window is drawn with a plain caption bar, since there is no window
// manager to draw one.
//   cmake --build build --target screenshots    (or: tools/screenshots.sh [folder])

#include "database/password.h"
#include "database/store.h"
#include "database/backup.h"
#include "form/admin.h"
#include "form/bookscheck.h"
#include "form/importdata.h"
#include "database/ticket.h"
#include "form/copyscreen.h"
#include "form/fpurview.h"
#include "form/help.h"
#include "form/modifypassword.h"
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
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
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

    // ---- administration ----
    v.purview = 1;
    v.flags.fill(true);
    app::announceLogin();
    save(withMenuOpen(mw, QStringLiteral("system")), "17-menu-system-administrator.png");
    // Screens answer their questions Yes while they are drawn; no box is shown.
    msgbox::setHook([](const msgbox::Shown&) { return true; });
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
        save(shot(s), "18-operators.png");
        s->confirmButton()->click();
        s->newPasswordBox()->setText(QStringLiteral("newpass"));
        s->confirmBox()->setText(QStringLiteral("newpa"));
        save(shot(s), "19-operators-confirmed.png");
        s->usersButton()->click();
        form::UserEditor* e = s->editor();
        e->nextButton()->click();
        save(shot(e), "20-user-editor.png");
        e->addButton()->click();
        e->numberBox()->setText(QStringLiteral("0005"));
        e->levelBox()->setText(QStringLiteral("3"));
        e->nameBox()->setText(QStringLiteral("陈刚"));
        e->passwordBox()->setText(QStringLiteral("chen"));
        save(shot(e), "21-user-editor-adding.png");
        e->cancelButton()->click();
        save(over(mw, s), "22-main-window-with-operators.png");
        e->exitButton()->click();
        s->close();
    }
    {
        auto* s = qobject_cast<form::FPurview*>(menu::openScreen(QStringLiteral("fpurview"), *store, &mw));
        save(shot(s), "23-rights-opening.png");
        s->nameList()->setCurrentIndex(s->nameList()->findText(QStringLiteral("赵强")));
        emit s->nameList()->activated(s->nameList()->currentIndex());
        s->flagBoxes()[13]->click();
        s->flagBoxes()[15]->click();
        save(shot(s), "24-rights-custom-operator.png");
        s->close();
    }
    {
        QDir().mkpath(QDir::current().absoluteFilePath(QStringLiteral("bak")));
        auto* s = qobject_cast<form::CopyScreen*>(menu::openScreen(QStringLiteral("databasebak"), *store, &mw));
        save(shot(s), "25-backup.png");
        s->startButton()->click();
        for (int i = 0; i < 250 && s->progressBar()->value() < 37; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        save(shot(s), "26-backup-running.png");
        s->close();
        auto box = msgbox::build(nullptr, msgbox::Kind::Warning, QStringLiteral("操作成功"),
                                 QStringLiteral("数据备份成功！\n\n备份数据路径为：\n") + form::CopyScreen::defaultPath());
        box->show();
        save(shot(box.get()), "27-backup-done.png");
    }
    {
        auto* s = qobject_cast<form::CopyScreen*>(menu::openScreen(QStringLiteral("databasebackup"), *store, &mw));
        save(shot(s), "28-restore.png");
        save(over(mw, s), "29-main-window-with-restore.png");
        s->close();
        // A restore refused: the file named, nothing changed.
        QFile damaged(QDir::current().absoluteFilePath(QStringLiteral("bak/partsdb.db")));
        damaged.open(QIODevice::ReadWrite);
        damaged.resize(damaged.size() / 3);
        damaged.close();
        QString text;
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
        save(shot(box.get()), "30-restore-refused.png");
    }
    {
        // The import: a customer list from a spreadsheet, previewed over a table that has rows.
        for (auto [code, name] : {std::pair{"KH00001", "上海汽配有限公司"}, std::pair{"KH00002", "北京东风汽修厂"}})
            store->insertNamed(db::tables::kh, {{"客户编号", QString::fromUtf8(code)}, {"客户全称", QString::fromUtf8(name)},
                                                {"电话", QStringLiteral("021-6543210")}});
        const QString csv = QDir::current().absoluteFilePath(QStringLiteral("客户名单.csv"));
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        QStringEncoder gb("GB18030");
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
        s->targetList()->setCurrentIndex(2);
        s->pathBox()->setText(QDir::toNativeSeparators(csv));
        s->readButton()->click();
        save(shot(s), "31-import-mapping.png");
        s->previewButton()->click();
        save(shot(s), "32-import-preview.png");
        s->close();
    }
    {
        // The books check over a few tickets, two of them faulty.
        for (auto [code, name] : {std::pair{"SP00001", "刹车片"}, std::pair{"SP00002", "火花塞"}})
            store->insertNamed(db::tables::spinfo, {{"产品编号", QString::fromUtf8(code)}, {"产品名称", QString::fromUtf8(name)}});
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
        line("2003-07-17rkd0002", "SP00003", 2, "上海汽配");
        line("2003-07-17rkd0002", "SP00001", 1, "广州永盛");
        auto* s = qobject_cast<form::BooksCheck*>(menu::openScreen(QStringLiteral("bookscheck"), *store, &mw));
        s->resize(900, 560);
        s->startButton()->click();
        while (s->checking())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        save(shot(s), "33-books-check.png");
        s->close();
    }
    msgbox::clearHook();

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

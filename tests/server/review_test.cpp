// Several desks on one server as a shop works with them: a ticket half entered at one desk while
// the server is stopped and started again, and what another desk does meanwhile.

#include "database/cursor.h"
#include "database/error.h"
#include "database/move.h"
#include "database/password.h"
#include "database/presence.h"
#include "database/resultset.h"
#include "database/schema.h"
#include "database/server.h"
#include "database/store.h"
#include "database/ticket.h"
#include "movements/screen_driver.h"
#include "report/rowsource.h"
#include "session/setting.h"
#include "startup/datadirectory.h"
#include "startup/movecommand.h"
#include "support/boxes.h"
#include "support/pgserver.h"
#include "widgets/lazytablemodel.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void stageLine(db::Store& s, const db::ticket::Kind& k, const db::ticket::Owner& owner, const QString& number, const char* code)
{
    db::Row line(db::schema::table(k.stagingTable));
    line.set(db::schema::table(k.stagingTable).fields.front().name, number);
    line.set("产品编号", QString::fromLatin1(code));
    line.set("数量", db::Fixed2::fromUnits(3));
    db::ticket::stage(s, k, owner, line);
}

// The first operation of a desk after the server's restart finds its old connection gone (told
// to the user); the next makes a new one.
void firstAfterRestart(db::Store& s)
{
    try {
        s.count(db::tables::kh);
    } catch (const db::Error&) {
    }
}

} // namespace

// Desk A has two lines of a stock-in ticket staged when the server restarts (a power cut, a
// restart by the administrator). Desk B is the first to work once it is back and begins a
// stock-in ticket of its own: A is still running, its half-entered ticket is A's, not B's. Every
// desk's presence lock goes with the restart; for a while after it no desk is taken for gone, and
// a desk idle meanwhile takes its lock again with the store's idle tick.
TEST(ServerReview, ADeskNotYetBackAfterARestartKeepsItsHalfEnteredTicket)
{
    db::password::setCost(db::password::Cost::Minimal);
    testing_support::OwnServer server;
    const QString books = server.database(QStringLiteral("books"));
    db::move::createOnServer(books, QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret"));
    const auto& k = db::ticket::Kind::of(db::Movement::StockIn);
    auto deskA = db::Store::openServer(books);
    auto deskB = db::Store::openServer(books);
    db::ticket::Owner screenA(*deskA);
    const auto drawn = db::ticket::draw(*deskA, k, QDate(2024, 3, 1));
    ASSERT_TRUE(drawn);
    stageLine(*deskA, k, screenA, drawn->number, "SP00001");
    stageLine(*deskA, k, screenA, drawn->number, "SP00002");

    server.crash();
    server.resume();

    firstAfterRestart(*deskB);
    db::ticket::Owner screenB(*deskB);
    EXPECT_EQ(db::ticket::adopt(*deskB, k, screenB), 0);
    EXPECT_EQ(db::ticket::staged(*deskB, k, screenB).size(), 0u);
    // A's idle tick takes its lock again, before the grace after the restart is over.
    auto desksHolding = [&] {
        db::server::Connection watch(books);
        return watch
            .exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_locks WHERE locktype = 'advisory' AND classid = 1634886771 "
                                 "AND objsubid = 2 AND granted"))
            .number(0, 0);
    };
    EXPECT_EQ(desksHolding(), 1); // B's alone
    deskA->checkpoint();
    EXPECT_EQ(desksHolding(), 2);
    EXPECT_FALSE(deskB->presence().gone(screenA.name()));
    firstAfterRestart(*deskA);
    EXPECT_EQ(db::ticket::staged(*deskA, k, screenA).size(), 2u);
}

// The server stopped and started again while the desk sat idle (a lunch break, the server's
// machine restarted overnight): what the user does once it is back works the first time, on
// every connection the desk had (its own, its readers', its searches'), not "the connection was
// broken, try again" once for each of them.
TEST(ServerReview, AnOperationBegunOnceTheServerIsBackIsNotRefused)
{
    db::password::setCost(db::password::Cost::Minimal);
    testing_support::OwnServer server;
    const QString books = server.database(QStringLiteral("books"));
    db::move::createOnServer(books, QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret"));
    auto s = db::Store::openServer(books);
    s->insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}, {"客户全称", QStringLiteral("长春汽配")}});
    // Every connection of the desk used once before.
    s->select(db::tables::kh, db::Condition::exact("客户编号", "KH00001"), db::Order::stored()).count();
    s->rows(db::tables::kh);
    db::Cursor cursor(*s, db::tables::kh);
    cursor.setOrder("客户编号");
    ASSERT_TRUE(cursor.first());

    server.crash();
    server.resume();

    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"a search", [&] { EXPECT_EQ(s->select(db::tables::kh, db::Condition::exact("客户编号", "KH00001"), db::Order::stored()).count(), 1); }},
        {"a list read", [&] { EXPECT_EQ(s->rows(db::tables::kh).size(), 1u); }},
        {"a count", [&] { EXPECT_EQ(s->count(db::tables::kh), 1); }},
        {"a step", [&] { EXPECT_TRUE(cursor.first()); }},
        {"a save", [&] { s->insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00002")}}); }},
        {"a change stamp", [&] { s->changeStamp(); }},
    };
    for (const auto& [what, f] : operations) {
        try {
            f();
        } catch (const db::Error& e) {
            ADD_FAILURE() << what << " refused once the server was back: " << e.message().toStdString();
        }
    }
    EXPECT_EQ(s->count(db::tables::kh), 2);
    // Its presence taken again with its first operation.
    auto other = db::Store::openServer(books);
    EXPECT_TRUE(other->presence().othersRunning());
}

// A stock-in ticket half entered at a desk when the server goes: the save meanwhile is told and
// leaves the ticket as it stood (its lines staged, the screen still on the ticket); once the server
// is back the same ticket saves whole, the stock as the lines leave it.
TEST(ServerReview, ATicketSavedWhileTheServerIsAwayIsToldAndSavesWholeOnceItIsBack)
{
    using testing_support::Boxes;
    db::password::setCost(db::password::Cost::Minimal);
    testing_support::OwnServer server;
    const QString books = server.database(QStringLiteral("books"));
    db::move::createOnServer(books, QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret"));
    auto store = db::Store::openServer(books);
    app::Settings::instance().resetForNewRun();
    db::ticket::setClock([] { return QDate(2003, 7, 17); });
    store->insertNamed(db::tables::gys, {{"供应商编号", QStringLiteral("GYS00001")}, {"供应商全称", QStringLiteral("东风汽配供应公司")}});
    for (const char* code : {"SP00001", "SP00002"})
        store->insertNamed(db::tables::spinfo, {{"产品编号", QString::fromLatin1(code)},
                                                {"产品名称", QStringLiteral("刹车片")},
                                                {"进价", movements_test::num("5.00")}});
    Boxes boxes;
    {
        movements_test::Screen s(*store, movements_test::rukudj());
        const auto& k = s->kind();
        s.click("cadd");
        s.line("SP00001", "3");
        s.line("SP00002", "4");
        ASSERT_EQ(boxes.count(), 0) << boxes.last().toStdString();
        server.crash();
        // A line entered meanwhile is told and not staged.
        s.line("SP00001", "5");
        ASSERT_GE(boxes.count(), 1);
        EXPECT_EQ(boxes.shown().back().kind, msgbox::Kind::Stop) << boxes.last().toStdString();
        boxes.clear();
        boxes.yes();
        s.click("csave");
        // The failure in the program's words (the question before it, or not asked at all: the
        // save's first read fails); nothing said to be saved.
        ASSERT_GE(boxes.count(), 1);
        EXPECT_EQ(boxes.shown().back().kind, msgbox::Kind::Stop);
        EXPECT_TRUE(boxes.last().contains(QStringLiteral("数据库服务器"))) << boxes.last().toStdString();
        EXPECT_TRUE(s->ticketOpen());
        server.resume();
        boxes.clear();
        if (boxes.pendingAnswers() == 0)
            boxes.yes();
        s.click("csave");
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{testing_support::Q("入库登记表", "确定要保存吗？"),
                                                       testing_support::W("操作成功！", "数据保存完毕！")}));
        EXPECT_FALSE(s->ticketOpen());
        EXPECT_EQ(store->count(k.registerTable), 2);
        EXPECT_EQ(store->count(k.stagingTable), 0);
        const auto sp1 = store->findFirst(db::tables::kc, db::Condition::exact("产品编号", "SP00001"));
        ASSERT_TRUE(sp1);
        EXPECT_EQ(sp1->number("库存数量"), movements_test::num("3"));
    }
    db::ticket::setClock({});
    app::Settings::instance().resetForNewRun();
}

// The way back while a desk still has the server's books open: what that desk saves after the
// move would be on the server alone, missing from the shop's data directory. Refused, as the move
// onto a server is refused while a copy runs on the data directory; nothing is made.
TEST(ServerReview, TheMoveBackIsRefusedWhileADeskHasTheBooksOpen)
{
    db::password::setCost(db::password::Cost::Minimal);
    testing_support::ServerDatabase server;
    testing_support::makeBooks(server);
    QTemporaryDir home;
    const QString saved = QDir::currentPath();
    {
        auto desk = db::Store::openServer(server.conninfo());
        EXPECT_EQ(app::runMoveCommand({QStringLiteral("ardenvo"), QStringLiteral("--move-from-server"), server.conninfo()}, home.path()), 1);
        EXPECT_FALSE(QFileInfo::exists(QDir(home.path()).filePath(QStringLiteral("database"))));
    }
    // Once the desk has closed, the move goes ahead.
    EXPECT_EQ(app::runMoveCommand({QStringLiteral("ardenvo"), QStringLiteral("--move-from-server"), server.conninfo()}, home.path()), 0);
    EXPECT_TRUE(db::Store::exists(QDir(home.path()).filePath(QStringLiteral("database"))));
    QDir::setCurrent(saved);
}

// A server machine that takes the connection but never answers (hung, or gone behind a network
// that still accepts): the desk is told it cannot connect within moments, instead of waiting for
// ever with every window frozen (and again at every operation that tries to connect anew).
TEST(ServerReview, AServerThatNeverAnswersIsToldWithinSeconds)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 8), 0); // connections taken by the system, never answered
    socklen_t length = sizeof at;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);
    const QString conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=books user=shop").arg(ntohs(at.sin_port));
    auto attempt = std::async(std::launch::async, [&]() -> std::optional<db::Error> {
        try {
            db::server::Connection c(conninfo);
        } catch (const db::Error& e) {
            return e;
        }
        return std::nullopt;
    });
    const bool told = attempt.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ::close(listener); // a connection still waiting is reset, so that the test ends either way
    const std::optional<db::Error> failure = attempt.get();
    EXPECT_TRUE(told) << "still waiting after 30 seconds";
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), db::Error::Kind::Io);
    EXPECT_TRUE(failure->message().contains(QStringLiteral("连接不上数据库服务器"))) << failure->message().toStdString();
}

// A server machine gone without a word (switched off) is found by the connection's probes within
// about a minute, not after the system's retries of many minutes: the probes are the connection's
// own unless the setting names its own.
TEST(ServerReview, AConnectionProbesAServerGoneSilentUnlessTheSettingSaysOtherwise)
{
    testing_support::ServerDatabase server;
    auto option = [](db::server::Connection& c, const char* keyword) {
        QString value;
        PQconninfoOption* options = PQconninfo(c.raw());
        for (PQconninfoOption* o = options; o && o->keyword; ++o)
            if (std::strcmp(o->keyword, keyword) == 0 && o->val)
                value = QString::fromUtf8(o->val);
        PQconninfoFree(options);
        return value;
    };
    db::server::Connection plain(server.conninfo());
    EXPECT_EQ(option(plain, "keepalives_idle"), "30");
    EXPECT_EQ(option(plain, "tcp_user_timeout"), "60000");
    EXPECT_EQ(option(plain, "connect_timeout"), "10");
    db::server::Connection own(server.conninfo() + QStringLiteral(" keepalives_idle=5"));
    EXPECT_EQ(option(own, "keepalives_idle"), "5");
    EXPECT_EQ(option(own, "keepalives_count"), "3");
}

// A report's preview pages on through a register while the server restarts: the block that could
// not be read is told; once the server is back the same place gives the lines that stand there,
// not the block read before it again (the pages then showed earlier lines twice, their totals
// with them).
TEST(ServerReview, AReportReadOnAfterTheServerWasAwayGivesTheLinesOfThatPlace)
{
    db::password::setCost(db::password::Cost::Minimal);
    testing_support::OwnServer server;
    const QString books = server.database(QStringLiteral("books"));
    db::move::createOnServer(books, QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret"));
    auto s = db::Store::openServer(books);
    constexpr int kBlock = report::StreamedRows::kBlockRows;
    {
        std::vector<db::Row> lines;
        for (int i = 0; i < 2 * kBlock + 10; ++i) {
            db::Row line(db::schema::table(db::tables::ckdj));
            line.set("出库票号", QStringLiteral("2024-03-01ckd%1").arg(i, 5, 10, QChar(u'0')));
            line.set("产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0')));
            lines.push_back(line);
        }
        db::Transaction tx(*s);
        s->insertAll(lines);
        tx.commit();
    }
    const auto numbers = [](const std::vector<db::Row>& rows) {
        QStringList out;
        for (const db::Row& r : rows)
            out << r.text("出库票号");
        return out;
    };
    report::StreamRows preview(*s, db::tables::ckdj, db::Condition(), db::Order::by("出库票号"));
    ASSERT_EQ(preview.read(0, kBlock).size(), size_t(kBlock));
    server.crash();
    EXPECT_THROW(preview.read(kBlock, kBlock), db::Error);
    server.resume();
    firstAfterRestart(*s);
    report::StreamRows fresh(*s, db::tables::ckdj, db::Condition(), db::Order::by("出库票号"));
    fresh.read(0, kBlock);
    const QStringList expected = numbers(fresh.read(kBlock, kBlock));
    ASSERT_EQ(expected.size(), kBlock);
    std::vector<db::Row> again;
    try {
        again = preview.read(kBlock, kBlock);
    } catch (const db::Error& e) {
        again = preview.read(kBlock, kBlock); // a read told once more is no fault here
    }
    ASSERT_EQ(numbers(again).size(), expected.size());
    EXPECT_EQ(numbers(again).front().toStdString(), expected.front().toStdString());
    EXPECT_TRUE(numbers(again) == expected);
    EXPECT_EQ(preview.read(2 * kBlock, kBlock).size(), 10u);
}

// Two desks' first start on one empty database at once: the second desk's user gave an
// administrator that is not made (the first desk's books are the books). Told so, rather than
// left to find at the login that the name and password just typed are refused.
TEST(ServerReview, ASecondFirstStartAtOnceSaysItsAdministratorWasNotMade)
{
    db::password::setCost(db::password::Cost::Minimal);
    testing_support::ServerDatabase server;
    testing_support::Boxes boxes;
    auto store = app::openBooks(server.conninfo(), [&] {
        // The other desk finishes its first start while this one's user is typing.
        db::move::createOnServer(server.conninfo(), QStringLiteral("0001"), QStringLiteral("王经理"), QStringLiteral("first"));
        return std::optional<db::FirstOperator>(db::FirstOperator{QStringLiteral("0001"), QStringLiteral("李会计"), QStringLiteral("second")});
    });
    ASSERT_TRUE(store);
    ASSERT_EQ(store->count(db::tables::purview), 1);
    EXPECT_EQ(store->findFirst(db::tables::purview, db::Condition())->text("操作员姓名"), QStringLiteral("王经理"));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("李会计"))) << boxes.last().toStdString();
}

// A search's list scrolled while the server is away shows empty rows for a moment; once the server
// is back they are read again (they stayed empty until the next search).
TEST(ServerReview, AListScrolledWhileTheServerWasAwayShowsItsRowsOnceItIsBack)
{
    db::password::setCost(db::password::Cost::Minimal);
    testing_support::OwnServer server;
    const QString books = server.database(QStringLiteral("books"));
    db::move::createOnServer(books, QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret"));
    auto s = db::Store::openServer(books);
    std::vector<db::Row> lines;
    for (int i = 0; i < 600; ++i) {
        db::Row line(db::schema::table(db::tables::ckdj));
        line.set("出库票号", QStringLiteral("2024-03-01ckd%1").arg(i, 4, 10, QChar(u'0')));
        line.set("产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0')));
        lines.push_back(line);
    }
    {
        db::Transaction tx(*s);
        s->insertAll(lines);
        tx.commit();
    }
    db::ResultSet set = s->select(db::tables::ckdj, db::Condition(), db::Order::by("出库票号"));
    set.count();
    widgets::LazyTableModel model;
    model.showResult(set);
    ASSERT_EQ(model.rowCount(), 600);
    const int ticket = 0; // the ticket number's column
    EXPECT_EQ(model.data(model.index(0, ticket)).toString(), QStringLiteral("2024-03-01ckd0000"));
    server.crash();
    model.data(model.index(400, ticket)); // scrolled down meanwhile
    server.resume();
    firstAfterRestart(*s);
    // The rows are asked for again a moment later (the model tells the view they changed).
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(changed.wait(3 * widgets::LazyTableModel::kRetryMs));
    EXPECT_EQ(model.data(model.index(400, ticket)).toString(), QStringLiteral("2024-03-01ckd0400"));
}

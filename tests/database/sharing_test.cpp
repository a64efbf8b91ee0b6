// Several running copies entering tickets of all four kinds into one data directory at once, each
// through the program's own save path: every ticket is saved whole under a number of its own, or
// not at all, and each copy was told the truth about its own tickets.

#include "database/ticket.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <gtest/gtest.h>

#include <map>
#include <set>

using testing_support::TempData;

namespace {

const db::Movement kAll[] = {db::Movement::StockIn, db::Movement::StockOut, db::Movement::SalesReturn,
                             db::Movement::PurchaseReturn};

// Every product stocked first, through the same save path.
void stockTheGoods(db::Store& s)
{
    const auto& in = db::ticket::Kind::of(db::Movement::StockIn);
    db::ticket::Owner screen(s);
    const QString number = db::ticket::draw(s, in, QDate(2003, 7, 16))->number;
    for (int i = 1; i <= 10; ++i) {
        db::Row line(db::schema::table(in.stagingTable));
        line.set(in.numberField, number);
        line.set("产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0')));
        line.set("车型", QStringLiteral("yes"));
        line.set("货位", QStringLiteral("n=10"));
        line.set("经手人", QStringLiteral("setup"));
        line.set("数量", db::Fixed2::fromUnits(500));
        line.set("进价", db::Fixed2::fromUnits(5));
        line.set("金额", db::Fixed2::fromUnits(2500));
        db::ticket::stage(s, in, screen, line);
    }
    ASSERT_EQ(db::ticket::save(s, in, screen, [](const db::ticket::Ask&) { return true; }).written, 10);
}

// What a copy was told about one of its tickets: each answer of a save, in order.
struct Told {
    std::vector<QString> statuses;
    QString number;  // the number of the last answer
    int written = 0; // lines written, as the last answer said
};

// The books after every copy has finished, checked against what each copy was told.
void checkAgainstWhatWasTold(db::Store& s, const std::map<QString, Told>& told)
{
    // Lines in the registers, by ticket (经手人) and by number.
    struct Saved {
        int lines = 0;
        std::set<QString> numbers;
        std::set<QString> declared;
    };
    std::map<QString, Saved> byTicket;
    std::map<std::pair<int, QString>, std::set<QString>> ticketsOfNumber;
    std::map<QString, std::int64_t> moved;
    int kind = 0;
    for (db::Movement m : kAll) {
        const auto& k = db::ticket::Kind::of(m);
        const int sign = db::addsStock(m) ? 1 : -1;
        for (const db::Row& r : s.rows(k.registerTable)) {
            moved[r.text("产品编号")] += sign * r.number("数量").cents();
            Saved& t = byTicket[r.text("经手人")];
            ++t.lines;
            t.numbers.insert(r.text(k.numberField));
            t.declared.insert(r.text("货位"));
            ticketsOfNumber[{kind, r.text(k.numberField)}].insert(r.text("经手人"));
            EXPECT_EQ(r.text("车型"), "yes") << "a line answered No was written";
        }
        EXPECT_EQ(s.count(k.stagingTable), 0) << "lines left staged in " << k.stagingTable;
        ++kind;
    }
    for (auto& [number, tickets] : ticketsOfNumber)
        EXPECT_EQ(tickets.size(), 1u) << "tickets sharing " << number.second.toStdString();

    int savedTickets = 0;
    for (auto& [tag, t] : told) {
        SCOPED_TRACE(tag.toStdString());
        ASSERT_FALSE(t.statuses.empty());
        const QString last = t.statuses.back();
        auto it = byTicket.find(tag);
        if (last == QStringLiteral("saved") && t.written == 0) {
            ++savedTickets; // every line was answered No
            EXPECT_EQ(it, byTicket.end());
        } else if (last == QStringLiteral("saved")) {
            ++savedTickets;
            ASSERT_NE(it, byTicket.end()) << "told saved, not in the register";
            // Whole, once, under the number it was told.
            ASSERT_EQ(it->second.declared.size(), 1u);
            EXPECT_EQ(QStringLiteral("n=%1").arg(it->second.lines), *it->second.declared.begin()) << "torn or doubled";
            EXPECT_EQ(it->second.lines, t.written) << "told another count of lines than were written";
            EXPECT_EQ(it->second.numbers, std::set<QString>{t.number});
        } else {
            EXPECT_EQ(it, byTicket.end()) << "told " << last.toStdString() << ", yet in the register";
        }
        // Every answer before the last was a failure that wrote nothing: otherwise the next try
        // would have written the ticket a second time or found nothing left to save.
        for (size_t i = 0; i + 1 < t.statuses.size(); ++i)
            EXPECT_NE(t.statuses[i], QStringLiteral("saved"));
    }
    // Every ticket in the registers is one some copy entered (or the first stock-in).
    for (auto& [tag, saved] : byTicket)
        EXPECT_TRUE(tag == QStringLiteral("setup") || told.count(tag)) << tag.toStdString();

    std::map<QString, std::int64_t> stock;
    for (const db::Row& r : s.rows(db::tables::kc))
        stock[r.text("产品编号")] = r.number("库存数量").cents();
    EXPECT_EQ(stock, moved);
    // Nearly every ticket goes through at the first or a later try.
    EXPECT_GT(savedTickets, int(told.size()) * 9 / 10);
}

void copiesSaveTheirOwnTickets(int copies, int tickets)
{
    TempData d;
    stockTheGoods(d.store());
    d.close();
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("movement_saver"));
    std::vector<std::unique_ptr<QProcess>> running;
    std::vector<QString> logs;
    for (int c = 0; c < copies; ++c) {
        logs.push_back(QDir(d.home()).filePath(QStringLiteral("copy%1.log").arg(c)));
        auto p = std::make_unique<QProcess>();
        p->start(program, {d.location(), QString::number(1000 + c), QString::number(tickets), logs.back()});
        ASSERT_TRUE(p->waitForStarted()) << program.toStdString();
        running.push_back(std::move(p));
    }
    for (auto& p : running) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    std::map<QString, Told> told;
    for (const QString& path : logs) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QStringList w = in.readLine().split(u' ');
            ASSERT_EQ(w.size(), 4) << w.join(u' ').toStdString();
            Told& t = told[w[0]];
            t.statuses.push_back(w[1]);
            t.number = w[2];
            t.written = w[3].toInt();
        }
    }
    EXPECT_EQ(int(told.size()), copies * tickets);
    auto store = db::Store::openAt(d.location());
    checkAgainstWhatWasTold(*store, told);
}

TEST(Copies, TwoCopiesSaveTheirOwnTicketsWholeAndAreToldTheTruth)
{
    copiesSaveTheirOwnTickets(2, 500);
}

TEST(Copies, FourCopiesSaveTheirOwnTicketsWholeAndAreToldTheTruth)
{
    copiesSaveTheirOwnTickets(4, 500);
}

} // namespace

// Enters and saves tickets of the four movement kinds through the program's own save path until it
// is killed: a number is drawn, the lines are staged, the save asks its questions and writes in one
// transaction. Each line records in 货位 how many lines of its ticket are to be written; a line
// marked "no" in 车型 takes far more than any stock holds, is always asked about and answered No.
//
// Usage: movement_saver <data directory> <seed>

#include "database/ticket.h"

#include <QCoreApplication>

#include <cstdio>
#include <random>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    auto store = db::Store::open(QString::fromLocal8Bit(argv[1]));
    std::mt19937 rng(unsigned(std::atoi(argv[2])));
    const db::Movement kinds[] = {db::Movement::StockIn, db::Movement::StockOut, db::Movement::SalesReturn,
                                  db::Movement::PurchaseReturn};
    for (;;) {
        const db::ticket::Kind& k = db::ticket::Kind::of(kinds[rng() % 4]);
        const int lines = 1 + int(rng() % 6);
        std::vector<bool> refused(size_t(lines), false);
        int kept = lines;
        if (k.takesStock())
            for (auto&& r : refused)
                if (rng() % 5 == 0) {
                    r = true;
                    --kept;
                }
        try {
            const auto drawn = db::ticket::draw(*store, k, QDate(2003, 7, 17));
            if (!drawn)
                return 3;
            {
                // The lines of one ticket are staged together, so that a staged ticket is whole.
                db::Transaction tx(*store);
                for (int i = 0; i < lines; ++i) {
                    db::Row line(db::schema::table(k.stagingTable));
                    line.set(k.numberField, drawn->number);
                    line.set("产品编号", QStringLiteral("SP%1").arg(int(rng() % 10) + 1, 5, 10, QLatin1Char('0')));
                    line.set("产品名称", QStringLiteral("配件"));
                    line.set("车型", refused[size_t(i)] ? QStringLiteral("no") : QStringLiteral("yes"));
                    line.set("货位", QStringLiteral("n=%1").arg(kept));
                    const db::Fixed2 qty = refused[size_t(i)] ? db::Fixed2::fromUnits(900000) : db::Fixed2::fromUnits(1 + int(rng() % 5));
                    const db::Fixed2 price = db::Fixed2::fromCents(100 + int(rng() % 900));
                    line.set("数量", qty);
                    line.set(db::priceField(k.movement), price);
                    line.set("金额", qty.times(price));
                    line.set(k.dateField, QDate(2003, 7, 17));
                    db::ticket::stage(*store, k, line);
                }
                tx.commit();
            }
            db::ticket::save(*store, k, [](const db::ticket::Ask& a) {
                if (a.what == db::ticket::Ask::What::NoStockRow) {
                    std::fprintf(stderr, "a product without a stock row\n");
                    std::exit(4);
                }
                return a.staged.text("车型") != QStringLiteral("no");
            });
        } catch (const db::Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
}

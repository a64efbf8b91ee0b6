// Saves multi-line stock-in and stock-out tickets into a data directory, one transaction per
// ticket, until it is killed. Each line records in 货位 how many lines its ticket has, so that a
// check afterwards can tell a whole ticket from a torn one.
//
// Usage: ticket_writer <data directory> <seed>

#include "database/store.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>
#include <random>

// The number after the greatest one. After 9999 the sequence goes on on the next day, so that
// numbers stay four-digit, distinct and in order however many tickets the runs save.
QString nextNumber(const QString& greatest, const QString& letters)
{
    QDate day(2003, 7, 17);
    int seq = 1;
    if (!greatest.isEmpty()) {
        day = QDate::fromString(greatest.left(10), QStringLiteral("yyyy-MM-dd"));
        seq = greatest.mid(10 + letters.size()).toInt() + 1;
        if (seq > 9999) {
            day = day.addDays(1);
            seq = 1;
        }
    }
    return day.toString(QStringLiteral("yyyy-MM-dd")) + letters + QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0'));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    auto store = db::Store::openAt(QString::fromLocal8Bit(argv[1]));
    std::mt19937 rng(unsigned(std::atoi(argv[2])));
    const int products = 10;
    for (;;) {
        const bool in = rng() % 3 != 0;
        const db::Movement m = in ? db::Movement::StockIn : db::Movement::StockOut;
        const std::string_view reg = in ? db::tables::rkdj : db::tables::ckdj;
        const std::string_view numberField = in ? "入库票号" : "出库票号";
        const QString letters = in ? QStringLiteral("rkd") : QStringLiteral("ckd");
        const int lines = 1 + int(rng() % 6);
        try {
            db::Transaction tx(*store);
            const QString number = nextNumber(store->largestText(reg, numberField), letters);
            bool whole = true;
            for (int i = 0; i < lines && whole; ++i) {
                db::Row line(db::schema::table(reg));
                line.set(numberField, number);
                line.set("产品编号", QStringLiteral("SP%1").arg(int(rng() % products) + 1, 5, 10, QLatin1Char('0')));
                line.set("产品名称", QStringLiteral("配件"));
                line.set("货位", QStringLiteral("n=%1").arg(lines));
                const db::Fixed2 qty = db::Fixed2::fromUnits(1 + int(rng() % 5));
                const db::Fixed2 price = db::Fixed2::fromCents(100 + int(rng() % 900));
                line.set("数量", qty);
                line.set(db::priceField(m), price);
                line.set("金额", qty.times(price));
                store->insert(line);
                whole = store->applyToStock(m, line);
            }
            if (whole)
                tx.commit();
        } catch (const db::Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
}

/*
 * Builds the books that the checks run on, and gives tests a way to spoil them. Tickets are
 * written line by line through the store, each line also moving the stock, so register and stock
 * agree when a ticket is done. Raw SQL goes around the store on a connection of its own and
 * changes one side alone. The goods records come separately, so a ticket may name a product that
 * has none.
 */
#include "database/server.h"
#include "database/store.h"
#include "ledger.h"

#include "database/ticket.h"

#include <QDir>

#include <SQLiteCpp/Database.h>

namespace books_tests {

void addGoods(db::Store& s, const QString& code)
{
    s.insertNamed(db::tables::spinfo, {{"产品编号", code}, {"产品名称", QStringLiteral("配件") + code}});
}

// Line i takes lineHeads[i] if there is one, else the common head; two differing line heads give
// one ticket naming two customers.
void saveTicket(db::Store& s, db::Movement m, const QString& number, const std::vector<Line>& lines, const Head& head,
                const std::vector<Head>& lineHeads)
{
    const db::ticket::Kind& k = db::ticket::Kind::of(m);
    db::Transaction tx(s);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const Head& h = i < lineHeads.size() ? lineHeads[i] : head;
        db::Row r(db::schema::table(k.registerTable));
        const db::Fixed2 qty = *db::Fixed2::parse(QString::fromLatin1(l.quantity));
        const db::Fixed2 price = *db::Fixed2::parse(QString::fromLatin1(l.price));
        r.set(k.numberField, number);
        r.set("产品编号", QString::fromLatin1(l.code));
        r.set("产品名称", QStringLiteral("配件") + QString::fromLatin1(l.code));
        r.set("数量", qty);
        r.set(db::priceField(m), price);
        // A given amount wins over the product: 3 at 1.00 with "2.50" is stored as 2.50, not 3.00.
        r.set("金额", l.amount ? *db::Fixed2::parse(QString::fromLatin1(l.amount)) : price.times(qty));
        r.set(k.dateField, QDate::fromString(QString::fromLatin1(h.date), Qt::ISODate));
        r.set(k.partnerField, QString::fromUtf8(h.partner));
        r.set("操作员", QString::fromUtf8(h.operatorName));
        r.set("结算方式", QString::fromUtf8(h.settlement));
        s.insert(r);
        s.applyToStock(m, r);
    }
    tx.commit();
}

// Six tickets with eight lines. The stock ends at 10 - 4 + 1 = 7 for SP00001, 3 - 1 - 1 - 0.5 =
// 0.5 for SP00002 and 3 for SP00003.
void soundBooks(db::Store& s)
{
    using M = db::Movement;
    for (const char* c : {"SP00001", "SP00002", "SP00003"})
        addGoods(s, QString::fromLatin1(c));
    saveTicket(s, M::StockIn, QStringLiteral("2003-07-17rkd0001"), {{"SP00001", "10", "5.00"}, {"SP00002", "3", "2.00"}});
    saveTicket(s, M::StockOut, QStringLiteral("2003-07-17ckd0001"), {{"SP00001", "4", "6.00"}});
    saveTicket(s, M::SalesReturn, QStringLiteral("2003-07-18cktd0001"), {{"SP00001", "1", "6.00"}}, {"2003-07-18"});
    saveTicket(s, M::PurchaseReturn, QStringLiteral("2003-07-18rktd0001"), {{"SP00002", "1", "2.00"}}, {"2003-07-18"});
    // A stock row made by one line whose amount was not price times quantity keeps that amount.
    saveTicket(s, M::StockIn, QStringLiteral("2003-07-19rkd0002"), {{"SP00003", "3", "1.00", "2.50"}}, {"2003-07-19"});
    // A ticket of several lines of one product.
    saveTicket(s, M::StockOut, QStringLiteral("2003-07-19ckd0002"), {{"SP00002", "1", "3.00"}, {"SP00002", "0.5", "3.00"}},
               {"2003-07-19"});
}

void rawSql(const QString& place, const QString& sql)
{
    if (db::Store::namesServer(place)) {
        db::server::Connection conn(place);
        // Lets the statements name tables without a schema, as they do for the file.
        conn.exec(QStringLiteral("SET search_path = main, public"));
        conn.exec(sql);
        return;
    }
    // Without the create flag a missing file is an error, not a new empty database.
    SQLite::Database conn(QDir(place).filePath(QStringLiteral("partsdb.db")).toStdString(), SQLite::OPEN_READWRITE);
    conn.exec(sql.toStdString());
}

} // namespace books_tests

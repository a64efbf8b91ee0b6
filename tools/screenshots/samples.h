#pragma once
// The sample data the screenshots are drawn over: a small spare-parts shop's catalogue,
// customers, suppliers, employees and its own details, and a few days of saved tickets.

#include <QDate>

namespace db {
class Store;
}

namespace samples {

// The goods, customers, suppliers, employees and the business's details.
void fillMasterData(db::Store& store);

// A few saved tickets of each kind, dated the days before `today` (stock-in first, so that the
// stock-out and purchase-return lines find stock), saved as the movement screens save them.
void saveTickets(db::Store& store, const QDate& today);

} // namespace samples

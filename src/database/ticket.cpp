#include "database/ticket.h"

#include <set>
#include <stdexcept>

namespace db::ticket {

const Kind& Kind::of(Movement m)
{
    static const Kind kinds[] = {
        {Movement::StockIn, tables::rkdj, tables::lrkdj, "入库票号", "入库日期", "供应商全称", "rkd"},
        {Movement::StockOut, tables::ckdj, tables::lckdj, "出库票号", "出库日期", "客户全称", "ckd"},
        {Movement::SalesReturn, tables::ckth, tables::lckth, "退货票号", "退货日期", "客户全称", "cktd"},
        // The purchase-return register keeps the supplier's full name in 客户全称.
        {Movement::PurchaseReturn, tables::rkth, tables::lrkth, "退货票号", "退货日期", "客户全称", "rktd"},
    };
    for (const Kind& k : kinds)
        if (k.movement == m)
            return k;
    throw std::logic_error("no such movement");
}

namespace {

Clock& clock()
{
    static Clock c;
    return c;
}

constexpr int kDateLength = 10; // YYYY-MM-DD

QDate dateOf(const QString& number)
{
    return QDate::fromString(number.left(kDateLength), QStringLiteral("yyyy-MM-dd"));
}

bool sameRows(const std::vector<Row>& a, const std::vector<Row>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].rowid() != b[i].rowid() || a[i].values() != b[i].values())
            return false;
    return true;
}

bool sameStock(const std::optional<Row>& a, const std::optional<Row>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->rowid() == b->rowid() && a->values() == b->values());
}

bool inRegister(Store& store, const Kind& k, const QString& number)
{
    return store.count(k.registerTable, Condition::exact(k.numberField, number)) > 0;
}

// The first number at or after `sequence` under `date` that `taken` does not hold; nullopt when
// the numbers no longer fit the field.
template <class Taken>
std::optional<QString> firstFree(const Kind& k, const QDate& date, qint64 sequence, Taken taken)
{
    for (;; ++sequence) {
        QString n = formatNumber(k, date, sequence);
        if (!fits(k, n))
            return std::nullopt;
        if (!taken(n))
            return n;
    }
}

} // namespace

void setClock(Clock c)
{
    clock() = std::move(c);
}

QDate today()
{
    return clock() ? clock()() : QDate::currentDate();
}

QString formatNumber(const Kind& k, const QDate& date, qint64 sequence)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + k.lettersText()
           + QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
}

qint64 sequenceOf(const Kind& k, const QString& number)
{
    bool ok = false;
    const qint64 n = number.mid(kDateLength + int(qstrlen(k.letters))).trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

bool fits(const Kind& k, const QString& number)
{
    return text::length(number) <= schema::table(k.registerTable).field(k.numberField).width;
}

std::optional<Drawn> draw(Store& store, const Kind& k, const QDate& date)
{
    // The greatest number in the register is an index lookup; the staging table holds a few lines.
    const QString greatestSaved = store.largestText(k.registerTable, k.numberField);
    std::set<QString> staged;
    for (const Row& r : store.rows(k.stagingTable))
        staged.insert(r.text(k.numberField));
    // Lines left by an interrupted ticket carry a number of their own: the new ticket follows it.
    QString greatest = greatestSaved;
    if (!staged.empty() && *staged.rbegin() > greatest)
        greatest = *staged.rbegin();
    const qint64 next = greatest.isEmpty() ? 1 : sequenceOf(k, greatest) + 1;
    // A number some ticket already has (the clock set back, a ticket saved meanwhile) is passed by.
    auto n = firstFree(k, date, next, [&](const QString& n) { return staged.count(n) > 0 || inRegister(store, k, n); });
    if (!n)
        return std::nullopt;
    return Drawn{*n, greatestSaved.isEmpty()};
}

void stage(Store& store, const Kind& k, const Row& line)
{
    if (line.isNull() || line.table().name != k.stagingTable)
        throw std::logic_error("a staged line belongs to its staging table");
    store.insert(line);
}

qint64 stagedCount(Store& store, const Kind& k)
{
    return store.count(k.stagingTable);
}

Outcome save(Store& store, const Kind& k, const Asker& ask)
{
    Outcome out;

    // ---- First half: the questions, against a running stock; nothing is written. ----
    const std::vector<Row> lines = store.rows(k.stagingTable);
    if (lines.empty())
        return out;
    std::map<QString, std::optional<Row>> stockBefore;
    for (const Row& line : lines) {
        const QString code = line.text("产品编号");
        if (!stockBefore.count(code))
            stockBefore[code] = store.findFirst(tables::kc, Condition::exact("产品编号", code));
    }
    std::vector<bool> keep(lines.size(), true);
    if (k.takesStock()) {
        std::map<QString, std::optional<Fixed2>> running;
        for (auto& [code, row] : stockBefore)
            running[code] = row ? std::optional<Fixed2>(row->number("库存数量")) : std::nullopt;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::optional<Fixed2>& onHand = running[lines[i].text("产品编号")];
            if (!onHand) {
                ask(Ask{Ask::What::NoStockRow, int(i), lines[i], Fixed2()});
                keep[i] = false;
                continue;
            }
            const Fixed2 qty = lines[i].number("数量");
            if (*onHand - qty < Fixed2() && !ask(Ask{Ask::What::Overdraw, int(i), lines[i], *onHand})) {
                keep[i] = false;
                continue;
            }
            *onHand = *onHand - qty;
        }
    }

    // ---- Second half: one short transaction. ----
    Transaction tx(store);
    if (!sameRows(store.rows(k.stagingTable), lines)) {
        out.status = Outcome::Status::StagingChanged;
        return out;
    }
    for (auto& [code, row] : stockBefore) {
        if (!sameStock(store.findFirst(tables::kc, Condition::exact("产品编号", code)), row)) {
            out.status = Outcome::Status::StockChanged;
            return out;
        }
    }

    // Each ticket keeps its number unless a saved ticket has it already; then it takes the next
    // free number under its own date.
    std::set<QString> stagedNumbers;
    for (const Row& line : lines)
        stagedNumbers.insert(line.text(k.numberField));
    std::map<QString, QString> finalNumber;
    std::set<QString> used;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!keep[i])
            continue;
        const QString n = lines[i].text(k.numberField);
        if (finalNumber.count(n))
            continue;
        QString to = n;
        if (inRegister(store, k, n) || used.count(n)) {
            QDate date = dateOf(n);
            if (!date.isValid())
                date = lines[i].date(k.dateField);
            auto free = firstFree(k, date, sequenceOf(k, n) + 1, [&](const QString& c) {
                return used.count(c) > 0 || (c != n && stagedNumbers.count(c) > 0) || inRegister(store, k, c);
            });
            if (!free) {
                out.status = Outcome::Status::NoFreeNumber;
                return out;
            }
            to = *free;
            out.renumbered.push_back({n, to});
        }
        finalNumber[n] = to;
        used.insert(to);
    }

    const TableDef& reg = schema::table(k.registerTable);
    std::vector<Row> written;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!keep[i]) {
            ++out.dropped;
            continue;
        }
        Row r(reg, lines[i].values());
        r.set(k.numberField, finalNumber.at(lines[i].text(k.numberField)));
        store.insert(r);
        written.push_back(std::move(r));
    }
    for (const Row& r : written) {
        if (!store.applyToStock(k.movement, r)) {
            // Cannot happen after the check above; write nothing rather than half a ticket.
            out = Outcome{};
            out.status = Outcome::Status::StockChanged;
            return out;
        }
    }
    store.empty(k.stagingTable);
    tx.commit();
    out.written = int(written.size());
    out.status = Outcome::Status::Saved;
    return out;
}

} // namespace db::ticket

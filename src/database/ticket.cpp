#include "database/ticket.h"

#include "database/presence.h"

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

// ---- owners ----

Owner::Owner(Store& store) : store_(store), name_(store.presence().enlist())
{
}

Owner::~Owner()
{
    store_.presence().release(name_);
}

Condition Owner::lines() const
{
    return Condition::exact(schema::ownerField, name_);
}

int adopt(Store& store, const Kind& k, const Owner& owner)
{
    // Whose lines the table holds: a few lines of a few screens.
    std::set<QString> owners;
    for (const Row& r : store.rows(k.stagingTable))
        owners.insert(r.text(schema::ownerField));
    std::vector<QString> gone;
    for (const QString& o : owners)
        if (o != owner.name() && store.presence().gone(o))
            gone.push_back(o);
    if (gone.empty())
        return 0;
    // Rows that another screen took up meanwhile no longer carry the gone owner's name.
    Transaction tx(store);
    // Who holds each ticket number now. Two screens that both drew a number before either staged a
    // line hold one number for two tickets: taken up as it is, the gone screen's ticket would be
    // saved as one with the taker's (or another gone screen's) under that number. Such a ticket
    // takes the next number free under its own date, as a save does for a number already saved.
    std::map<QString, std::set<QString>> holders;
    for (const Row& r : store.rows(k.stagingTable))
        holders[r.text(k.numberField)].insert(r.text(schema::ownerField));
    int n = 0;
    for (const QString& o : gone) {
        const Condition its = Condition::exact(schema::ownerField, o);
        std::map<QString, QDate> numbers; // each of its numbers, and the date of its first line
        for (const Row& r : store.rows(k.stagingTable, its))
            numbers.try_emplace(r.text(k.numberField), r.date(k.dateField));
        for (const auto& [number, lineDate] : numbers) {
            std::set<QString>& by = holders[number];
            if (by.size() < 2)
                continue;
            QDate date = dateOf(number);
            if (!date.isValid())
                date = lineDate;
            const auto free = firstFree(k, date, sequenceOf(k, number) + 1, [&](const QString& c) {
                return holders.count(c) > 0 || inRegister(store, k, c);
            });
            if (!free)
                continue; // none fits: the ticket keeps its number
            store.update(k.stagingTable, its && Condition::exact(k.numberField, number),
                         {{k.numberField, [&](const Row&) { return Value(*free); }}});
            by.erase(o);
            holders[*free].insert(o);
        }
        n += store.update(k.stagingTable, its, {{schema::ownerField, [&](const Row&) { return Value(owner.name()); }}});
    }
    tx.commit();
    return n;
}

void stage(Store& store, const Kind& k, const Owner& owner, Row line)
{
    if (line.isNull() || line.table().name != k.stagingTable)
        throw std::logic_error("a staged line belongs to its staging table");
    line.set(schema::ownerField, owner.name());
    store.insert(line);
}

std::vector<Row> staged(Store& store, const Kind& k, const Owner& owner)
{
    return store.rows(k.stagingTable, owner.lines());
}

qint64 stagedCount(Store& store, const Kind& k, const Owner& owner)
{
    return store.count(k.stagingTable, owner.lines());
}

int cancel(Store& store, const Kind& k, const Owner& owner)
{
    return store.removeWhere(k.stagingTable, owner.lines());
}

// ---- line checks ----

std::optional<Fixed2> amountOf(Fixed2 price, Fixed2 quantity)
{
    // Each fits six digits and two decimals, so the product of their hundredths fits 64 bits.
    const Fixed2 a = price.times(quantity);
    if (a.cents() > kLargestAmount.cents() || a.cents() < -kLargestAmount.cents())
        return std::nullopt;
    return a;
}

LineCheck checkLine(Store& store, const Kind& k, const Row& line)
{
    LineCheck c;
    const QString code = line.text(field::productCode).trimmed();
    if (code.isEmpty()) {
        c.problem = LineCheck::Problem::NoCode;
        return c;
    }
    c.product = store.findFirst(tables::spinfo, Condition::exact(field::productCode, code));
    if (!c.product) {
        c.problem = LineCheck::Problem::NoProduct;
        return c;
    }
    const Fixed2 qty = line.number(field::quantity);
    if (qty.isZero()) {
        c.problem = LineCheck::Problem::ZeroQuantity;
        return c;
    }
    if (!amountOf(line.number(priceField(k.movement)), qty)) {
        c.problem = LineCheck::Problem::AmountTooLarge;
        return c;
    }
    if (k.takesStock()) {
        const auto stock = store.findFirst(tables::kc, Condition::exact(field::productCode, code));
        c.onHand = stock ? stock->number(field::stockQuantity) : Fixed2();
        // The line must leave more than 0 to pass unasked.
        c.shortOfStock = !(c.onHand - qty > Fixed2());
    }
    return c;
}

// ---- the save ----

namespace {

using StockRows = std::map<QString, std::optional<Row>>;

// Each line's product's stock row among them (its first, in stored order).
StockRows stockOf(const std::vector<Row>& rows, const std::vector<Row>& lines)
{
    std::map<QString, const Row*> first;
    for (const Row& r : rows)
        first.try_emplace(text::rtrimBlanks(r.text(field::productCode)), &r);
    StockRows out;
    for (const Row& line : lines) {
        const QString code = line.text(field::productCode);
        const auto found = first.find(text::rtrimBlanks(code));
        out[code] = found == first.end() ? std::nullopt : std::optional<Row>(*found->second);
    }
    return out;
}

// The questions of a save that takes stock, in staging order, each against the running stock the
// lines before it leave; `answer` gives each answer. Returns which lines are kept.
template <class Answer>
std::vector<bool> runQuestions(const std::vector<Row>& lines, const StockRows& stock, Answer answer)
{
    std::vector<bool> keep(lines.size(), true);
    std::map<QString, std::optional<Fixed2>> running;
    for (auto& [code, row] : stock)
        running[code] = row ? std::optional<Fixed2>(row->number(field::stockQuantity)) : std::nullopt;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::optional<Fixed2>& onHand = running[lines[i].text(field::productCode)];
        if (!onHand) {
            answer(Ask{Ask::What::NoStockRow, int(i), lines[i], Fixed2()});
            keep[i] = false;
            continue;
        }
        const Fixed2 qty = lines[i].number(field::quantity);
        if (*onHand - qty < Fixed2() && !answer(Ask{Ask::What::Overdraw, int(i), lines[i], *onHand})) {
            keep[i] = false;
            continue;
        }
        *onHand = *onHand - qty;
    }
    return keep;
}

} // namespace

Totals totalsOf(const std::vector<Row>& lines)
{
    Totals t;
    t.lines = qint64(lines.size());
    // Each sum stops at the first line it cannot hold.
    auto add = [](std::optional<Fixed2>& sum, Fixed2 n) {
        if (!sum)
            return;
        try {
            sum = *sum + n;
        } catch (const Error&) {
            sum.reset();
        }
    };
    for (const Row& line : lines) {
        add(t.quantity, line.number("数量"));
        add(t.amount, line.number("金额"));
    }
    return t;
}

Outcome save(Store& store, const Kind& k, const Owner& owner, const Asker& ask)
{
    Outcome out;

    // ---- First half: the questions, against a running stock; nothing is written. ----
    // A ticket that takes no stock asks none: its lines are read once, in the transaction.
    std::vector<Row> lines;
    struct Asked {
        int line;
        Ask::What what;
        bool answer;
    };
    std::vector<Asked> asked;
    std::vector<bool> keep;
    if (k.takesStock()) {
        lines = staged(store, k, owner);
        if (lines.empty())
            return out;
        keep = runQuestions(lines, stockOf(store.stockRowsOf(lines), lines), [&](const Ask& a) {
            const bool yes = a.what == Ask::What::NoStockRow ? (ask(a), false) : ask(a);
            asked.push_back({a.line, a.what, yes});
            return yes;
        });
    }

    // ---- Second half: one short transaction. ----
    Transaction tx(store);
    if (!k.takesStock()) {
        lines = staged(store, k, owner);
        if (lines.empty())
            return out;
        keep.assign(lines.size(), true);
    } else if (!sameRows(staged(store, k, owner), lines)) {
        out.status = Outcome::Status::StagingChanged;
        return out;
    }
    // The stock may have moved meanwhile (another screen or copy saved); that matters only where it
    // would have changed the questions: the same questions, asked again of the stock as it is now,
    // must come in the same order, and then the answers given stand. The stock rows this
    // transaction reads for that are the ones its lines then change.
    std::vector<Row> stockRows;
    if (k.takesStock()) {
        stockRows = store.stockRowsOf(lines);
        size_t next = 0;
        bool same = true;
        const std::vector<bool> now = runQuestions(lines, stockOf(stockRows, lines), [&](const Ask& a) {
            if (next >= asked.size() || asked[next].line != a.line || asked[next].what != a.what) {
                same = false;
                return false;
            }
            return asked[next++].answer;
        });
        if (!same || next != asked.size() || now != keep) {
            out.status = Outcome::Status::StockChanged;
            return out;
        }
    }

    // Each ticket keeps its number unless a saved ticket has it already; then it takes the next
    // free number under its own date, passing the numbers of every staged line, whoever's.
    // The numbers of every staged line, read only when a number must be found.
    std::optional<std::set<QString>> stagedNumbers;
    auto staging = [&]() -> const std::set<QString>& {
        if (!stagedNumbers) {
            stagedNumbers.emplace();
            for (const Row& line : store.rows(k.stagingTable))
                stagedNumbers->insert(line.text(k.numberField));
        }
        return *stagedNumbers;
    };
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
                return used.count(c) > 0 || (c != n && staging().count(c) > 0) || inRegister(store, k, c);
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
        // The register has the staging table's fields but its hidden ones, in the same order.
        std::vector<Value> values(lines[i].values().begin(), lines[i].values().begin() + reg.shownFields());
        Row r(reg, std::move(values));
        r.set(k.numberField, finalNumber.at(lines[i].text(k.numberField)));
        written.push_back(std::move(r));
    }
    store.insertAll(written);
    if (!store.applyToStock(k.movement, written, k.takesStock() ? std::move(stockRows) : store.stockRowsOf(written))) {
        // Cannot happen after the checks above; write nothing rather than half a ticket.
        out = Outcome{};
        out.status = Outcome::Status::StockChanged;
        return out;
    }
    store.removeUncounted(k.stagingTable, owner.lines());
    tx.commit();
    out.written = int(written.size());
    out.saved = totalsOf(written);
    out.status = Outcome::Status::Saved;
    return out;
}

} // namespace db::ticket

#include "database/heldvalues.h"

#include "database/collation.h"
#include "database/comparison.h"
#include "database/datadir.h"
#include "database/readpool.h"
#include "database/schema.h"
#include "database/sql.h"


#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace db {

namespace {

size_t hashOf(std::string_view s)
{
    return std::hash<std::string_view>{}(s);
}

} // namespace

HeldValues::HeldValues(const TableDef& t, std::string_view field)
    : t_(t), field_(field), width_(t.field(field).width), keyOrder_(!t.orderedBy.empty() && t.orderedBy == field)
{
}

HeldValues::~HeldValues()
{
    stop();
}

QString HeldValues::removalsKey(const TableDef& t)
{
    return QStringLiteral("lines removed from ") + t.qname();
}

void HeldValues::stop()
{
    std::thread loader;
    {
        std::lock_guard lock(loaderMutex_);
        loader = std::move(loader_);
    }
    if (loader.joinable())
        loader.join();
}

void HeldValues::prepare(ReadPool& pool)
{
    // Never waits for the values themselves: a screen opening while they are read goes on.
    std::lock_guard lock(loaderMutex_);
    if (prepared_)
        return;
    prepared_ = true;
    loader_ = std::thread([this, &pool] {
        try {
            std::unique_ptr<ReadConnection> c = pool.take();
            c->run(QStringLiteral("BEGIN"));
            {
                std::lock_guard held(mutex_);
                update(*c);
            }
            c->run(QStringLiteral("COMMIT"));
            pool.give(std::move(c));
        } catch (const std::exception&) {
            // A search reads them itself, and reports what fails.
        }
    });
}

uint32_t* HeldValues::slotOf(std::string_view value)
{
    const size_t mask = slots_.size() - 1;
    for (size_t i = hashOf(value) & mask;; i = (i + 1) & mask) {
        uint32_t& s = slots_[i];
        if (s == 0 || text(s - 1) == value)
            return &s;
    }
}

void HeldValues::rehash()
{
    size_t size = 1024;
    while (size < 2 * lines_.size() + 2)
        size *= 2;
    slots_.assign(size, 0);
    for (uint32_t i = 0; i < lines_.size(); ++i)
        *slotOf(text(i)) = i + 1;
}

void HeldValues::load(ReadConnection& c, qint64 last, qint64 removals)
{
    text_.clear();
    at_.assign(1, 0);
    id_.clear();
    first_.clear();
    last_.clear();
    lines_.clear();
    order_.clear();
    prefixesInOrder_.clear();
    blocksBuilt_ = false;
    // The keys only for the order (one block, read once): the dictionary is in the order of the
    // values' bytes, which for ticket numbers of digits, hyphens and small letters is already the
    // stroke order's, so the sort is mostly a check.
    std::string keys;
    std::vector<uint32_t> keyAt{0};
    engine::Statement& st = c.cached(QStringLiteral("SELECT value, id, lines, first, last, lo FROM main.%1 WHERE field = ?")
                                         .arg(sql::quoted(schema::dictionaryTable(t_))));
    st.bind(1, t_.indexOf(field_));
    while (st.executeStep()) {
        const std::string_view v = st.text(0);
        text_.append(v.data(), v.size());
        at_.push_back(uint32_t(text_.size()));
        id_.push_back(st.getColumn(1).getInt64());
        lines_.push_back(uint32_t(st.getColumn(2).getInt64()));
        first_.push_back(st.getColumn(3).getInt64());
        last_.push_back(st.getColumn(4).getInt64());
        if (keyOrder_) {
            const QByteArray k = st.blob(5);
            keys.append(k.constData(), size_t(k.size()));
            keyAt.push_back(uint32_t(keys.size()));
        }
    }
    st.reset();
    st.clearBindings();
    if (keyOrder_) {
        auto key = [&](uint32_t i) { return std::string_view(keys).substr(keyAt[i], keyAt[i + 1] - keyAt[i]); };
        auto before = [&](uint32_t a, uint32_t b) { return key(a) < key(b); };
        order_.resize(lines_.size());
        for (uint32_t i = 0; i < order_.size(); ++i)
            order_[i] = i;
        if (!std::is_sorted(order_.begin(), order_.end(), before))
            std::stable_sort(order_.begin(), order_.end(), before);
    }
    for (auto* v : {&id_, &first_, &last_})
        v->shrink_to_fit();
    text_.shrink_to_fit();
    at_.shrink_to_fit();
    lines_.shrink_to_fit();
    rehash();
    upTo_ = last;
    removals_ = removals;
    loaded_ = true;
}

void HeldValues::add(ReadConnection& c, std::string_view value, qint64 rowid)
{
    uint32_t* slot = slotOf(value);
    if (*slot != 0) {
        const uint32_t i = *slot - 1;
        ++lines_[i];
        last_[i] = std::max(last_[i], rowid);
        if (blocksBuilt_) {
            const size_t b = placeOf_[i] / kBlock;
            ++blockLines_[b];
            blockLast_[b] = std::max(blockLast_[b], rowid);
        }
        return;
    }
    // A value new to the register: its number is the dictionary's.
    engine::Statement& st = c.cached(QStringLiteral("SELECT id FROM main.%1 WHERE field = ? AND value = ?").arg(sql::quoted(schema::dictionaryTable(t_))));
    st.bind(1, t_.indexOf(field_));
    st.bind(2, std::string(value));
    const qint64 id = st.executeStep() ? st.getColumn(0).getInt64() : 0;
    st.reset();
    st.clearBindings();
    const uint32_t i = uint32_t(lines_.size());
    text_.append(value);
    at_.push_back(uint32_t(text_.size()));
    id_.push_back(id);
    lines_.push_back(1);
    first_.push_back(rowid);
    last_.push_back(rowid);
    if (keyOrder_) {
        const Collator& coll = c.collator;
        auto at = std::upper_bound(order_.begin(), order_.end(), i,
                                   [&](uint32_t a, uint32_t b) { return coll.compare(text(a), text(b)) < 0; });
        const size_t place = size_t(at - order_.begin());
        order_.insert(at, i);
        // The prefixes known to keep the order still do if they keep it with the neighbours.
        for (size_t n = 1; n < prefixesInOrder_.size(); ++n) {
            if (prefixesInOrder_[n] != 1)
                continue;
            const std::string mine = compare::orderedPrefix(value, width_, n);
            if ((place > 0 && coll.compare(compare::orderedPrefix(text(order_[place - 1]), width_, n), mine) > 0) ||
                (place + 1 < order_.size() && coll.compare(mine, compare::orderedPrefix(text(order_[place + 1]), width_, n)) > 0))
                prefixesInOrder_[n] = 2;
        }
        if (blocksBuilt_ && place + 1 == order_.size()) {
            // At the end, as a new ticket number mostly is: the last block grows.
            placeOf_.push_back(uint32_t(place));
            if (place % kBlock == 0) {
                blockLines_.push_back(0);
                blockFirst_.push_back(rowid);
                blockLast_.push_back(rowid);
            }
            ++blockLines_.back();
            blockFirst_.back() = std::min(blockFirst_.back(), rowid);
            blockLast_.back() = std::max(blockLast_.back(), rowid);
        } else {
            blocksBuilt_ = false;
        }
    }
    if (2 * lines_.size() + 2 > slots_.size())
        rehash();
    else
        *slotOf(value) = i + 1;
}

qint64 HeldValues::update(ReadConnection& c)
{
    // The removals of lines recorded and the register's last line, in one statement.
    engine::Statement& st = c.cached(QStringLiteral("SELECT ifnull((SELECT value FROM main.%1 WHERE key = ?), '0'), (SELECT ifnull(max(rowid), 0) FROM %2)")
                                         .arg(QLatin1String(datadir::kMetaTable), sql::qualified(t_)));
    st.bind(1, removalsKey(t_).toStdString());
    st.executeStep();
    const qint64 removals = st.getColumn(0).getInt64();
    const qint64 last = st.getColumn(1).getInt64();
    st.reset();
    st.clearBindings();
    if (!loaded_ || removals != removals_) {
        load(c, last, removals);
        return last;
    }
    if (last <= upTo_)
        return last;
    // The lines added since: each counts for its value.
    engine::Statement& added = c.cached(QStringLiteral("SELECT %1, rowid FROM %2 WHERE rowid > ? AND rowid <= ? ORDER BY rowid")
                                            .arg(sql::quoted(field_), sql::qualified(t_)));
    added.bind(1, static_cast<int64_t>(upTo_));
    added.bind(2, static_cast<int64_t>(last));
    struct Line {
        std::string value;
        qint64 rowid;
    };
    std::vector<Line> lines;
    while (added.executeStep()) {
        lines.push_back({std::string(added.text(0)), added.getColumn(1).getInt64()});
    }
    added.reset();
    added.clearBindings();
    for (const Line& l : lines)
        add(c, l.value, l.rowid);
    upTo_ = last;
    return last;
}

HeldValues::Told HeldValues::tell(ReadConnection& c, const Condition& on, qint64 keepAtMost)
{
    std::lock_guard lock(mutex_);
    Told out;
    // A read older than the values held (another search brought them past it) is told what the
    // later register holds: more lines, never fewer, so where they lie stays true for it.
    out.lastLine = update(c);
    out.asRead = out.lastLine == upTo_;

    if (keyOrder_ && !lines_.empty()) {
        if (const auto stretch = orderedStretch(c.collator, on)) {
            const auto [from, to] = *stretch;
            out.values = qint64(to - from);
            if (out.values == 0)
                return out;
            sumStretch(from, to, out);
            if (out.values <= keepAtMost)
                for (size_t k = from; k < to; ++k)
                    out.passing.emplace_back(id_[order_[k]], std::string(text(order_[k])));
            out.lo = c.collator.sortKey(text(order_[from]));
            out.hi = c.collator.sortKey(text(order_[to - 1]));
            // Texts of one key (that differ only in what the order disregards) lie side by side;
            // where one outside the stretch shares an end's key, its lines are tested one by one.
            out.wholeStretch = (from == 0 || c.collator.sortKey(text(order_[from - 1])) != out.lo) &&
                               (to == order_.size() || c.collator.sortKey(text(order_[to])) != out.hi);
            return out;
        }
    }

    const std::function<bool(std::string_view)> passes = on.valueTest(t_, c.collator);
    const size_t n = lines_.size();
    out.first = std::numeric_limits<qint64>::max();
    uint32_t least = 0, greatest = 0;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = keyOrder_ ? order_[k] : uint32_t(k);
        const std::string_view v = text(i);
        if (!passes(v))
            continue;
        if (out.values == 0)
            least = i;
        greatest = i;
        ++out.values;
        out.lines += lines_[i];
        out.first = std::min(out.first, first_[i]);
        out.last = std::max(out.last, last_[i]);
        if (out.values <= keepAtMost)
            out.passing.emplace_back(id_[i], std::string(v));
    }
    if (out.values > keepAtMost)
        out.passing.clear();
    if (out.values == 0) {
        out.first = 0;
        return out;
    }
    if (keyOrder_) {
        // The keys the lines carry are made from the text as stored, as these are.
        out.lo = c.collator.sortKey(text(least));
        out.hi = c.collator.sortKey(text(greatest));
    }
    return out;
}

bool HeldValues::prefixesInOrder(const Collator& coll, size_t n)
{
    if (n >= prefixesInOrder_.size())
        prefixesInOrder_.resize(n + 1, 0);
    if (prefixesInOrder_[n] == 0) {
        // Once for each length asked, over the values in order: each prefix compared with the one
        // before where they differ (a day's tickets share their first ten characters).
        bool inOrder = true;
        std::string before = compare::orderedPrefix(text(order_[0]), width_, n);
        for (size_t k = 1; k < order_.size() && inOrder; ++k) {
            std::string mine = compare::orderedPrefix(text(order_[k]), width_, n);
            if (mine != before && coll.compare(before, mine) > 0)
                inOrder = false;
            before = std::move(mine);
        }
        prefixesInOrder_[n] = inOrder ? 1 : 2;
    }
    return prefixesInOrder_[n] == 1;
}

std::optional<std::pair<size_t, size_t>> HeldValues::orderedStretch(const Collator& coll, const Condition& on)
{
    const auto terms = on.orderedTerms();
    if (!terms || terms->empty())
        return std::nullopt;
    // Along an order its prefixes keep, a term's outcome changes once at most (before the text,
    // neither, after it): the values that pass are found by halving, and those of all the terms
    // are the stretch they have in common.
    size_t from = 0, to = order_.size();
    for (const Condition::OrderedTerm& term : *terms) {
        compare::OrderedTest test(coll, term.text, width_, term.star);
        if (test.length() == 0 || !prefixesInOrder(coll, test.length()))
            return std::nullopt;
        auto passes = [&](size_t k) {
            const int r = test(text(order_[k]));
            return r == 0 ? term.passesEqual : (r > 0) == term.passesAfter;
        };
        // The first place of the values after the text's, and of those not before it.
        auto firstWhere = [&](auto&& is) {
            size_t lo = 0, hi = order_.size();
            while (lo < hi) {
                const size_t mid = lo + (hi - lo) / 2;
                if (is(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        if (term.passesAfter)
            from = std::max(from, firstWhere(passes));
        else
            to = std::min(to, firstWhere([&](size_t k) { return !passes(k); }));
    }
    return std::pair(from, std::max(from, to));
}

void HeldValues::buildBlocks()
{
    placeOf_.assign(order_.size(), 0);
    for (size_t k = 0; k < order_.size(); ++k)
        placeOf_[order_[k]] = uint32_t(k);
    const size_t blocks = (order_.size() + kBlock - 1) / kBlock;
    blockLines_.assign(blocks, 0);
    blockFirst_.assign(blocks, std::numeric_limits<qint64>::max());
    blockLast_.assign(blocks, 0);
    for (size_t k = 0; k < order_.size(); ++k) {
        const uint32_t i = order_[k];
        const size_t b = k / kBlock;
        blockLines_[b] += lines_[i];
        blockFirst_[b] = std::min(blockFirst_[b], first_[i]);
        blockLast_[b] = std::max(blockLast_[b], last_[i]);
    }
    blocksBuilt_ = true;
}

void HeldValues::sumStretch(size_t from, size_t to, Told& out)
{
    if (!blocksBuilt_)
        buildBlocks();
    out.first = std::numeric_limits<qint64>::max();
    auto one = [&](size_t k) {
        const uint32_t i = order_[k];
        out.lines += lines_[i];
        out.first = std::min(out.first, first_[i]);
        out.last = std::max(out.last, last_[i]);
    };
    size_t k = from;
    for (; k < to && k % kBlock != 0; ++k)
        one(k);
    for (; k + kBlock <= to; k += kBlock) {
        const size_t b = k / kBlock;
        out.lines += blockLines_[b];
        out.first = std::min(out.first, blockFirst_[b]);
        out.last = std::max(out.last, blockLast_[b]);
    }
    for (; k < to; ++k)
        one(k);
}

} // namespace db

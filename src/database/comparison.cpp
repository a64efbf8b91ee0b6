#include "database/comparison.h"

#include "database/collation.h"
#include "database/value.h"

#include <sqlite3.h>

#include <cstring>
#include <unordered_map>
#include <string>
#include <vector>

namespace db::compare {

namespace {

// Length in bytes of the UTF-8 sequence that starts with byte b.
inline size_t seqLen(unsigned char b)
{
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    return 1; // a stray continuation byte counts as one character
}

// Byte length of the first n characters of s (all of s when it has fewer).
inline size_t prefixBytes(std::string_view s, size_t n, size_t* chars = nullptr)
{
    size_t pos = 0, k = 0;
    while (pos < s.size() && k < n) {
        pos += seqLen(static_cast<unsigned char>(s[pos]));
        ++k;
    }
    if (pos > s.size())
        pos = s.size();
    if (chars)
        *chars = k;
    return pos;
}

inline size_t charCount(std::string_view s)
{
    size_t k = 0;
    prefixBytes(s, s.size(), &k);
    return k;
}

// The first n characters of the value filled out with blanks to `width` characters.
std::string paddedPrefix(std::string_view v, int width, size_t n)
{
    size_t have = 0;
    size_t bytes = prefixBytes(v, n, &have);
    std::string out(v.substr(0, bytes));
    size_t padTo = std::min<size_t>(n, size_t(width > 0 ? width : 0));
    if (have < padTo)
        out.append(padTo - have, ' ');
    return out;
}

// How many prefixes an ordered test remembers, and after how many it asks whether that pays.
constexpr size_t kOrderedSeenLimit = 200000;
constexpr size_t kOrderedTrial = 4096;

inline std::string_view sv(const QByteArray& b)
{
    return std::string_view(b.constData(), size_t(b.size()));
}

using Piece = LikePattern::Piece;

std::vector<Piece> splitPattern(std::string_view pattern)
{
    std::vector<Piece> pieces(1);
    for (char ch : pattern) {
        if (ch == '%') {
            pieces.emplace_back();
        } else {
            pieces.back().text.push_back(ch);
            if (ch == '_')
                pieces.back().hasAny = true;
        }
    }
    return pieces;
}

// Does piece p match s at byte offset pos? Returns the end offset, or npos.
size_t matchAt(std::string_view s, size_t pos, const Piece& p)
{
    size_t i = pos;
    size_t j = 0;
    while (j < p.text.size()) {
        if (i >= s.size())
            return std::string_view::npos;
        if (p.text[j] == '_') {
            i += seqLen(static_cast<unsigned char>(s[i]));
            if (i > s.size())
                return std::string_view::npos;
            ++j;
        } else {
            if (s[i] != p.text[j])
                return std::string_view::npos;
            ++i;
            ++j;
        }
    }
    return i;
}

// Leftmost match of piece p in s at or after pos; returns the end offset or npos.
size_t findPiece(std::string_view s, size_t pos, const Piece& p)
{
    if (p.text.empty())
        return pos;
    if (!p.hasAny) {
        size_t at = s.find(p.text, pos);
        return at == std::string_view::npos ? at : at + p.text.size();
    }
    // Try each character boundary in turn.
    while (pos <= s.size()) {
        size_t end = matchAt(s, pos, p);
        if (end != std::string_view::npos)
            return end;
        if (pos == s.size())
            break;
        pos += seqLen(static_cast<unsigned char>(s[pos]));
    }
    return std::string_view::npos;
}

bool likePieces(std::string_view v, const std::vector<Piece>& pieces)
{
    // The pattern is not anchored at either end, so a leftmost greedy match of each piece in
    // turn decides it.
    size_t pos = 0;
    for (const Piece& p : pieces) {
        pos = findPiece(v, pos, p);
        if (pos == std::string_view::npos)
            return false;
    }
    return true;
}

// How many of the blanks that fill a value out to its width a pattern could match: none unless it
// holds a "_" or a blank (the only pattern characters a fill blank passes), and never more than
// the characters it matches one by one.
size_t fillMatched(std::string_view pattern)
{
    if (pattern.find_first_of("_ ") == std::string_view::npos)
        return 0;
    size_t n = 0;
    for (size_t at = 0; at < pattern.size(); at += seqLen(static_cast<unsigned char>(pattern[at])))
        if (pattern[at] != '%')
            ++n;
    return n;
}

// The rule on the stored value, filled out with blanks to its width as far as the pattern could
// reach into the fill.
bool likeFilled(std::string_view v, int width, const std::vector<Piece>& pieces, size_t fill)
{
    if (fill > 0 && width > 0) {
        const size_t have = charCount(v);
        if (have < size_t(width)) {
            std::string filled(v);
            filled.append(std::min(fill, size_t(width) - have), ' ');
            return likePieces(filled, pieces);
        }
    }
    return likePieces(v, pieces);
}

} // namespace

std::string orderedPrefix(std::string_view v, int width, size_t n)
{
    return paddedPrefix(v, width, n);
}

bool exact(std::string_view v, std::string_view t)
{
    return text::rtrimBlanks(v) == text::rtrimBlanks(t);
}

bool plainEqual(std::string_view v, int width, std::string_view t)
{
    size_t n = std::min(charCount(t), size_t(width));
    std::string a = paddedPrefix(v, width, n);
    return a == t.substr(0, prefixBytes(t, n));
}

int ordered(const Collator& c, std::string_view v, int width, std::string_view t)
{
    size_t n = std::min(charCount(t), size_t(width));
    std::string a = paddedPrefix(v, width, n);
    return c.compare(a, t.substr(0, prefixBytes(t, n)));
}

int orderedAgainstStar(const Collator& c, std::string_view v, int width, std::string_view t)
{
    std::string k(t);
    k.push_back('*');
    return ordered(c, v, width, k);
}

bool like(std::string_view v, int width, std::string_view pattern)
{
    return likeFilled(v, width, splitPattern(pattern), fillMatched(pattern));
}

LikePattern::LikePattern(std::string_view pattern, int width)
    : pieces_(splitPattern(pattern)), width_(width), fill_(fillMatched(pattern))
{
}

bool LikePattern::operator()(std::string_view v) const
{
    return likeFilled(v, width_, pieces_, fill_);
}

OrderedTest::OrderedTest(const Collator& c, std::string_view t, int width, bool star) : c_(&c), width_(width)
{
    std::string text(t);
    if (star)
        text.push_back('*');
    n_ = std::min(charCount(text), size_t(std::max(width, 0)));
    t_ = text.substr(0, prefixBytes(text, n_));
}

int OrderedTest::operator()(std::string_view v)
{
    std::string prefix = paddedPrefix(v, width_, n_);
    // Values in order come with the same prefix one after another.
    if (haveLast_ && prefix == last_)
        return lastResult_;
    int r;
    if (auto it = remember_ ? seen_.find(prefix) : seen_.end(); it != seen_.end()) {
        r = it->second;
        ++hits_;
    } else {
        r = c_->compare(prefix, t_);
        if (remember_ && seen_.size() < kOrderedSeenLimit) {
            seen_.emplace(prefix, r);
            // Prefixes that hardly come again (a whole ticket number's, one a value) cost more to
            // remember than to compare: after a trial, they are no longer kept.
            if (seen_.size() == kOrderedTrial && hits_ < kOrderedTrial / 8) {
                remember_ = false;
                seen_ = {};
            }
        }
    }
    last_ = std::move(prefix);
    lastResult_ = r;
    haveLast_ = true;
    return r;
}

bool contains(std::string_view v, std::string_view t)
{
    return v.find(t) != std::string_view::npos;
}

bool exact(const QString& v, const QString& t) { return exact(sv(v.toUtf8()), sv(t.toUtf8())); }
bool plainEqual(const QString& v, int w, const QString& t) { return plainEqual(sv(v.toUtf8()), w, sv(t.toUtf8())); }
int ordered(const Collator& c, const QString& v, int w, const QString& t) { return ordered(c, sv(v.toUtf8()), w, sv(t.toUtf8())); }
int orderedAgainstStar(const Collator& c, const QString& v, int w, const QString& t) { return orderedAgainstStar(c, sv(v.toUtf8()), w, sv(t.toUtf8())); }
bool like(const QString& v, int w, const QString& p) { return like(sv(v.toUtf8()), w, sv(p.toUtf8())); }
bool contains(const QString& v, const QString& t) { return contains(sv(v.toUtf8()), sv(t.toUtf8())); }

// ---- SQL functions ------------------------------------------------------------------

namespace {

inline std::string_view arg(sqlite3_value* v)
{
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    int n = sqlite3_value_bytes(v);
    return p ? std::string_view(p, size_t(n)) : std::string_view();
}

void fnExact(sqlite3_context* ctx, int, sqlite3_value** a)
{
    sqlite3_result_int(ctx, exact(arg(a[0]), arg(a[1])));
}

void fnPlainEq(sqlite3_context* ctx, int, sqlite3_value** a)
{
    sqlite3_result_int(ctx, plainEqual(arg(a[0]), sqlite3_value_int(a[1]), arg(a[2])));
}

// An ordered rule's test is the same for every row of a statement (its text is bound once): kept
// for the statement's run, with the prefixes it has compared.
void deleteOrderedTest(void* p) { delete static_cast<OrderedTest*>(p); }

void orderedRow(sqlite3_context* ctx, sqlite3_value** a, bool star)
{
    auto* test = static_cast<OrderedTest*>(sqlite3_get_auxdata(ctx, 2));
    if (!test) {
        auto* c = static_cast<const Collator*>(sqlite3_user_data(ctx));
        sqlite3_set_auxdata(ctx, 2, new OrderedTest(*c, arg(a[2]), sqlite3_value_int(a[1]), star), deleteOrderedTest);
        test = static_cast<OrderedTest*>(sqlite3_get_auxdata(ctx, 2));
        if (!test) {
            OrderedTest once(*c, arg(a[2]), sqlite3_value_int(a[1]), star);
            sqlite3_result_int(ctx, once(arg(a[0])));
            return;
        }
    }
    sqlite3_result_int(ctx, (*test)(arg(a[0])));
}

void fnOrdered(sqlite3_context* ctx, int, sqlite3_value** a)
{
    orderedRow(ctx, a, false);
}

void fnOrderedStar(sqlite3_context* ctx, int, sqlite3_value** a)
{
    orderedRow(ctx, a, true);
}

struct SplitPattern {
    std::vector<Piece> pieces;
    size_t fill;
};
void deletePattern(void* p) { delete static_cast<SplitPattern*>(p); }

void fnLike(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // (value, width, pattern): the pattern is the same for every row of a statement, split once.
    const int width = sqlite3_value_int(a[1]);
    auto* split = static_cast<SplitPattern*>(sqlite3_get_auxdata(ctx, 2));
    if (!split) {
        sqlite3_set_auxdata(ctx, 2, new SplitPattern{splitPattern(arg(a[2])), fillMatched(arg(a[2]))}, deletePattern);
        split = static_cast<SplitPattern*>(sqlite3_get_auxdata(ctx, 2));
        if (!split) {
            sqlite3_result_int(ctx, like(arg(a[0]), width, arg(a[2])));
            return;
        }
    }
    sqlite3_result_int(ctx, likeFilled(arg(a[0]), width, split->pieces, split->fill));
}

void fnContains(sqlite3_context* ctx, int, sqlite3_value** a)
{
    sqlite3_result_int(ctx, contains(arg(a[0]), arg(a[1])));
}

void fnSortKey(sqlite3_context* ctx, int, sqlite3_value** a)
{
    auto* c = static_cast<const Collator*>(sqlite3_user_data(ctx));
    QByteArray k = c->sortKey(arg(a[0]));
    sqlite3_result_blob(ctx, k.constData(), int(k.size()), SQLITE_TRANSIENT);
}

int collStroke(void* user, int na, const void* a, int nb, const void* b)
{
    auto* c = static_cast<const Collator*>(user);
    return c->compare(std::string_view(static_cast<const char*>(a), size_t(na)),
                      std::string_view(static_cast<const char*>(b), size_t(nb)));
}

} // namespace

void registerOn(sqlite3* db, const Collator* c)
{
    void* u = const_cast<Collator*>(c);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "ard_exact", 2, flags, nullptr, fnExact, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ard_plain_eq", 3, flags, nullptr, fnPlainEq, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ard_ordered", 3, flags, u, fnOrdered, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ard_ordered_star", 3, flags, u, fnOrderedStar, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ard_like", 3, flags, nullptr, fnLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ard_contains", 2, flags, nullptr, fnContains, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ard_sortkey", 1, flags, u, fnSortKey, nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(db, "stroke", SQLITE_UTF8, u, collStroke, nullptr);
}

} // namespace db::compare

#pragma once
// The comparison rules of text searches, each written once. Every search a screen makes
// goes through these, either directly or through the SQL functions registered from them.
//
// `v` is a stored value (held without its fill blanks) of a field `width` characters wide;
// `t` is the search text. Letter case counts in every rule: "abc" and "ABC" are different
// texts, and the ordered rules use the full stroke collation, in which case decides only
// between texts that are otherwise equal.

#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace db {

class Collator;

namespace compare {

// Exact equality: whole texts, trailing blanks disregarded.
bool exact(std::string_view v, std::string_view t);

// Plain equality: the value filled out with blanks to its width and the text agree over the
// length of the shorter, so "=" A1 finds A10 while "=" A1-3 does not find A1.
bool plainEqual(std::string_view v, int width, std::string_view t);

// Ordered comparison: the blank-filled value and the text, compared over the length of the
// shorter under the stroke collation. <0: the value sorts before the text; 0: neither; >0: after.
int ordered(const Collator& c, std::string_view v, int width, std::string_view t);

// The ordered comparison against the text followed by "*": a value equal to the text sorts
// before it, a value that goes on past the text with a digit, letter or character after it.
int orderedAgainstStar(const Collator& c, std::string_view v, int width, std::string_view t);

// The blank-filled value contains the pattern anywhere; "%" in the pattern stands for any run
// of characters and "_" for any single character (so "A1_" finds A1 in a wider field, and "_"
// a blank value).
bool like(std::string_view v, int width, std::string_view pattern);

// The value contains the text as an unbroken run; "%" and "_" are ordinary characters.
bool contains(std::string_view v, std::string_view t);

// The ordered rule (or the one against the text followed by "*") of one text, applied to many
// values: it looks at no more of a value than the length of the text, and over many values those
// prefixes repeat (every ticket of a day, every code of a range), so each prefix is compared once.
class OrderedTest {
public:
    OrderedTest(const Collator& c, std::string_view t, int width, bool star);
    int operator()(std::string_view v);
    // How many characters of a value it looks at.
    size_t length() const { return n_; }

private:
    const Collator* c_;
    std::string t_; // the text's first n characters
    size_t n_;
    int width_;
    std::unordered_map<std::string, int> seen_;
    bool remember_ = true;
    size_t hits_ = 0;
    std::string last_;
    int lastResult_ = 0;
    bool haveLast_ = false;
};

// What the ordered rules look at of a value: its first n characters, the value filled out with
// blanks to its width.
std::string orderedPrefix(std::string_view v, int width, size_t n);

// A like pattern split once, applied to many values.
class LikePattern {
public:
    LikePattern(std::string_view pattern, int width);
    bool operator()(std::string_view v) const;

    // The literal runs between two "%", "_" standing for any one character.
    struct Piece {
        std::string text;
        bool hasAny = false; // contains "_"
    };

private:
    std::vector<Piece> pieces_;
    int width_;
    size_t fill_; // how many fill blanks the pattern could match
};

// The same rules on QString, for callers outside SQL.
bool exact(const QString& v, const QString& t);
bool plainEqual(const QString& v, int width, const QString& t);
int ordered(const Collator& c, const QString& v, int width, const QString& t);
int orderedAgainstStar(const Collator& c, const QString& v, int width, const QString& t);
bool like(const QString& v, int width, const QString& pattern);
bool contains(const QString& v, const QString& t);

// Registers the rules on a connection as the SQL functions ard_exact, ard_plain_eq,
// ard_ordered, ard_ordered_star, ard_like, ard_contains, the sort-key function ard_sortkey and
// the collation "stroke". The collator must outlive the connection.
void registerOn(sqlite3* db, const Collator* c);

} // namespace compare
} // namespace db

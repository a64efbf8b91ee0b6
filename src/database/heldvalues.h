#pragma once
// A register's ticket numbers held in memory. A register has about one ticket number a ticket
// (222,000 of them for a million lines), so a search that tests every value of that field (an
// ordered comparison, like, containment) would read a quarter of a million rows of the value
// dictionary; held here, in the register's order where it has one, they are tested in a few
// milliseconds. The values are read from the dictionary once, then kept up to date from the lines
// added since: a register only grows at its end, and a removal of its lines is recorded in its
// file, which makes the values be read again.

#include "database/condition.h"

#include <QByteArray>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace db {

class Collator;
class ReadPool;
struct ReadConnection;
struct TableDef;

class HeldValues {
public:
    HeldValues(const TableDef& t, std::string_view field);
    ~HeldValues();
    HeldValues(const HeldValues&) = delete;
    HeldValues& operator=(const HeldValues&) = delete;

    // What a field's terms find, as the dictionary would tell it.
    struct Told {
        qint64 lines = 0;
        qint64 values = 0;
        qint64 first = 0, last = 0; // rowids of the first and the latest line found
        QByteArray lo, hi;          // the least and greatest sort key found (a register with an order)
        // The values that pass (number and text), where no more than asked pass.
        std::vector<std::pair<qint64, std::string>> passing;
        // The values held are the register as the caller's read sees it (not a later one).
        bool asRead = true;
        qint64 lastLine = 0; // the register's last line as the caller's read sees it
        // Every line whose order's key lies from lo to hi holds a value that passes: the stretch
        // alone finds them, with no test of each line.
        bool wholeStretch = false;
    };
    // Inside the caller's read, on its connection: brings the values up to the register as that
    // read sees it, then tests every one.
    Told tell(ReadConnection& c, const Condition& on, qint64 keepAtMost);

    // Reads the values in the background on a connection of the pool's, so that the first search
    // need not wait for them.
    void prepare(ReadPool& pool);
    // Waits for a background read (the files are about to be replaced, or the pool goes).
    void stop();

    // The key in the file's own table that counts removals of the register's lines.
    static QString removalsKey(const TableDef& t);

private:
    qint64 update(ReadConnection& c); // the register's last line as the read sees it
    void load(ReadConnection& c, qint64 last, qint64 removals);
    void add(ReadConnection& c, std::string_view value, qint64 rowid);
    // Where every term is an ordered rule and the values' prefixes it looks at keep the register's
    // order, the values that pass are one stretch of that order: its places [from, to).
    std::optional<std::pair<size_t, size_t>> orderedStretch(const Collator& coll, const Condition& on);
    bool prefixesInOrder(const Collator& coll, size_t n);
    // The lines, the first and the latest line of the values at places [from, to) of the order.
    void sumStretch(size_t from, size_t to, Told& out);
    void buildBlocks();
    std::string_view text(uint32_t i) const { return std::string_view(text_).substr(at_[i], at_[i + 1] - at_[i]); }
    uint32_t* slotOf(std::string_view value);
    void rehash();

    const TableDef& t_;
    std::string_view field_;
    int width_;
    bool keyOrder_;

    std::mutex loaderMutex_; // the background read's thread
    std::thread loader_;
    bool prepared_ = false;
    std::mutex mutex_; // the values
    bool loaded_ = false;
    qint64 upTo_ = 0;     // the register's last line as the values were last brought up to it
    qint64 removals_ = 0; // removals of its lines recorded then

    // Entry i: its text, the value's number, its lines, its first and latest line.
    std::string text_;
    std::vector<uint32_t> at_{0};
    std::vector<qint64> id_, first_, last_;
    std::vector<uint32_t> lines_;
    std::vector<uint32_t> order_; // entries in the register's order (a register with one)
    // For each length n, whether every value's first n characters (blank-filled) sort no earlier
    // than the value's before it in the order: 0 not known yet, 1 they do, 2 they do not.
    std::vector<uint8_t> prefixesInOrder_;
    // Sums over the order in blocks of kBlock places: each entry's place, and each block's lines,
    // least first and greatest latest line (built when first wanted, kept as lines are added).
    static constexpr size_t kBlock = 256;
    bool blocksBuilt_ = false;
    std::vector<uint32_t> placeOf_;
    std::vector<qint64> blockLines_, blockFirst_, blockLast_;
    std::vector<uint32_t> slots_; // open addressing by text: entry + 1, 0 empty
};

} // namespace db

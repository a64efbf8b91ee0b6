#pragma once
// The table store: one data directory of two SQLite files, `partsdb` (fifteen tables) and
// `infodb` (tabbdwdy). Screens never write SQL; they ask the store for cursors, result sets,
// inserts, updates, removals and transactions.

#include "database/collation.h"
#include "database/condition.h"
#include "database/error.h"
#include "database/row.h"
#include "database/schema.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
}

namespace db {

namespace engine {
class Connection;
class Statement;
}

class Cursor;
class Presence;
class ReadPool;
class ResultSet;

// The first administrator of a fresh data directory; nothing of it is built in.
struct FirstOperator {
    QString number;
    QString name;
    QString password;
};

// The order rows are read in: stored order, or a text field in stroke order. Rows that tie
// keep their stored order.
struct Order {
    static Order stored() { return {}; }
    static Order by(std::string_view field) { return Order{field}; }
    std::string_view field; // empty: stored order
};

// The order to ask the engine for, giving the same rows in the same order as `order` but read
// straight from the index that finds them where it can. Rows that all hold one text in the
// order's field stand in stored order under it, and the index on a field gives its rows in stored
// order; a register's own order is the exception: the indexes that find its lines hold that
// order's key after the value, so under one value they are already in that order.
Order sortFreeOrder(const TableDef& t, const Condition& where, Order order);

// The four kinds of movement that change the stock.
enum class Movement { StockIn, StockOut, SalesReturn, PurchaseReturn };
bool addsStock(Movement m);
// The line field that carries the unit price of a movement (进价 or 单价).
std::string_view priceField(Movement m);

class Store {
public:
    // Opens an existing data directory after checking both files against the schema (and a log
    // left beside a file against its file). A missing, damaged or foreign file, table, field or
    // log gives an Error naming it; nothing is created or changed.
    static std::unique_ptr<Store> open(const QString& dir);
    // Opens the books on a server's database (a connection string that holds no password) after
    // checking that they are this program's, of this schema and of this collation's sort keys.
    // Error Missing on an empty database, Schema on another program's or another version's.
    static std::unique_ptr<Store> openServer(const QString& conninfo);
    // Whether a place the books are named by is a server's connection string ("key=value …" or a
    // postgresql:// address) rather than a data directory.
    static bool namesServer(const QString& where);
    // Opens the books at such a place: open() or openServer().
    static std::unique_ptr<Store> openAt(const QString& where);
    // Creates a fresh data directory with empty tables, the settlement methods, the one row of
    // tabbdwdy and the first administrator (level "1", every right), all or nothing. Error Exists
    // if one is there.
    static void create(const QString& dir, const FirstOperator& admin);
    // Whether dir holds a data directory (either of its files).
    static bool exists(const QString& dir);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The data directory; empty for books on a server.
    const QString& directory() const { return dir_; }
    bool onServer() const { return !server_.isEmpty(); }
    // The server's connection string; empty for a data directory.
    const QString& server() const { return server_; }
    const Collator& collator() const { return *collator_; }
    // This running copy among the others on the data directory, and its screens that stage lines.
    Presence& presence() { return *presence_; }

    // ---- reading ----
    qint64 count(std::string_view table);
    qint64 count(std::string_view table, const Condition& where);
    // The table's rows and its greatest rowid (0 when empty), read together in one statement.
    std::pair<qint64, qint64> countAndLast(std::string_view table);
    // The largest value of a text field in stroke order ("" when the table is empty).
    QString largestText(std::string_view table, std::string_view field);
    // The first row, in the given order, that meets the condition.
    std::optional<Row> findFirst(std::string_view table, const Condition& where, Order order = Order::stored());
    // All rows that meet the condition; for the small tables (settlement methods, staging lines).
    std::vector<Row> rows(std::string_view table, const Condition& where = {}, Order order = Order::stored());
    // The rows whose field holds one of the texts (each under the exact rule), in stored order:
    // a ticket's stock rows in one statement, not one for each line.
    std::vector<Row> rowsHolding(std::string_view table, std::string_view field, const std::vector<QString>& texts);
    // The rows that meet the condition as they stand now, kept as they are (see ResultSet).
    ResultSet select(std::string_view table, const Condition& where, Order order);
    // Reads, in the background, what searches of a register keep in memory (its ticket numbers),
    // so that a screen's first search need not wait for it. Nothing for any other table.
    void prepareSearches(std::string_view table);

    // ---- writing: each call is atomic on its own and joins an open Transaction ----
    // Adds a row with all values given in field order; returns its rowid.
    qint64 insert(const Row& row);
    // Adds rows of one table in order; returns the first's rowid. A register's lines go in a few
    // statements whatever their number (a ticket's save), each next line the rowid after the last.
    qint64 insertAll(const std::vector<Row>& rows);
    // Adds a row with values for the named fields; the others are blank, zero or false.
    qint64 insertNamed(std::string_view table, const std::vector<std::pair<std::string_view, Value>>& values);
    // Appends every row of one table to another, field by field of the same name, in stored order.
    int appendAll(std::string_view from, std::string_view to);

    // One assignment of an update; it sees the values the earlier assignments have set.
    struct Assignment {
        std::string_view field;
        std::function<Value(const Row&)> value;
    };
    // Changes every row that meets the condition; returns how many.
    int update(std::string_view table, const Condition& where, const std::vector<Assignment>& assignments);
    // Changes one row, by rowid, to the given values (all fields).
    void replace(qint64 rowid, const Row& row);

    // Removes, for good, every row whose key equals `key` and every row whose key is blank.
    int removeMaster(std::string_view table, std::string_view keyField, const QString& key);
    // Removes every row of a table.
    int empty(std::string_view table);
    // Removes the rows that meet the condition (the staged lines of one screen).
    int removeWhere(std::string_view table, const Condition& where);
    // The same, their number not wanted: inside a transaction the removal can go with the
    // statements after it (see engine::Statement::execLater).
    void removeUncounted(std::string_view table, const Condition& where);

    // Applies one ticket line to the stock table: adds the stock row of a product never stocked
    // (movements that add stock), otherwise sets 产品名称, 库存数量, 进价 and 库存金额 in that
    // order. Returns false, changing nothing, for a movement that takes stock from a product
    // without a stock row.
    bool applyToStock(Movement m, const Row& line);
    // The same for a ticket's lines in turn, each against the stock the lines before it leave,
    // read in one statement and written once for each product; false, changing nothing, where
    // any line would be refused.
    bool applyToStock(Movement m, const std::vector<Row>& lines);
    // The same inside a transaction over the stock rows it has read already: every row of the
    // lines' products, as rowsHolding gives them (a save that asked its questions of them).
    bool applyToStock(Movement m, const std::vector<Row>& lines, std::vector<Row> stockRows);
    // Every stock row of the lines' products, in one statement.
    std::vector<Row> stockRowsOf(const std::vector<Row>& lines);

    // ---- transactions ----
    bool inTransaction() const { return txDepth_ > 0; }

    // How long a write waits for another program's write to finish before it is reported busy.
    static constexpr int kLockWaitMs = 5000;
    void setLockWait(int ms);

    // A stamp that changes whenever this or another connection has committed a change; views
    // compare it to decide whether to read again.
    std::pair<qint64, quint64> changeStamp();

    // Copies committed changes into the database files; cheap when there is nothing to copy.
    void checkpoint();

    // For replacing the data directory's files (a restore): closes every connection of the store,
    // runs `replace` and opens them again, on the files then in place. The last connection to
    // close copies the log into its file and removes it and its index, so that no log of the old
    // files is left beside the new ones. Throws Error Busy, with nothing closed, while a cursor, a
    // table window or a result set still reads the files (a screen is still open). Whatever
    // `replace` throws is thrown on, after the files are opened again.
    void withFilesClosed(const std::function<void()>& replace);
    // For replacing the books on a server (a restore): runs `replace`, then reads them anew (the
    // searches' readers and what they hold in memory). Throws Busy, nothing run, while a screen
    // still reads them.
    void withBooksReplaced(const std::function<void()>& replace);

    // For the store's own classes.
    engine::Connection& engine() { return *conn_; }
    // The embedded engine's connection, for what only a data directory has (its files' checks).
    SQLite::Database& connection();
    const std::shared_ptr<ReadPool>& readers() const { return readers_; }
    // A prepared statement kept for reuse; reset it when done (the store's own code does).
    engine::Statement& cached(const QString& sqlText);

private:
    friend class Transaction;
    Store(const QString& dir, const QString& server = {});
    // Applies the assignments to rows read from one table and writes the fields they set.
    void assign(std::vector<Row>& found, const std::vector<Assignment>& assignments);
    // Makes every sort key on a server again, and its registers' least and greatest keys of each
    // value, under this program's stroke order; the books say which order made their keys.
    void rekeyOnServer();
    // Adds a row of a table without a value dictionary, its rowid not wanted: the write can go
    // with the statements after it (see engine::Statement::execLater).
    void insertUnasked(const Row& row);
    // What removeWhere and removeUncounted share: the count waited for or not.
    int remove(std::string_view table, const Condition& where, bool counted);
    // The statement of a count, a first row or all rows of a query, found by the condition's
    // shape and the order, so that its text is built once; bound with the condition's values.
    enum class Query { Count, CountAndNextRowid, First, All };
    engine::Statement& query(Query kind, const TableDef& t, const Condition& where, Order order);

    QString dir_;
    QString server_;
    std::unique_ptr<Presence> presence_;
    std::unique_ptr<Collator> collator_;
    std::unique_ptr<engine::Connection> conn_;
    std::unordered_map<QString, std::unique_ptr<engine::Statement>> statements_; // before conn_ closes
    std::unordered_map<const FieldDef*, engine::Statement*> largest_; // statements_ of largestText
    std::map<std::pair<const TableDef*, std::vector<int>>, engine::Statement*> updates_; // of assign, by fields set
    std::unordered_map<std::string, engine::Statement*> queries_; // of query()
    // The rowid of a register's next line, while a transaction that wrote one is open.
    std::unordered_map<const TableDef*, qint64> nextRowid_;
    std::shared_ptr<ReadPool> readers_;
    int txDepth_ = 0;
    quint64 ownWrites_ = 0;
    int lockWaitMs_ = kLockWaitMs;
};

// Writes that belong together: all of them are committed, or none. The constructor waits a few
// seconds for another writer and throws Error Busy when the lock still cannot be had. Leaving the
// scope without commit() rolls back. An inner Transaction (one begun while another is open) is a
// savepoint within the outer one: leaving it without commit() undoes exactly the writes made
// since it began, and its commit() hands them to the outer one, which alone writes them.
class Transaction {
public:
    explicit Transaction(Store& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Store& store_;
    bool outer_ = false;
    int depth_ = 0; // transactions open around this one
    bool done_ = false;
};

// Runs f, turning SQLite's failures into Error with a message for the user.
void translateSqliteErrors(const std::function<void()>& f);

} // namespace db

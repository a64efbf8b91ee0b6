#pragma once
// Movement tickets, without widgets: the four kinds of register, drawing a ticket number, the
// checks of a line, staging it, and the sound save of a staged ticket. The screens and the test
// programs that save tickets from several running copies go through this very code.
//
// Every screen of one kind, in every running copy, stages into the kind's one staging table; each
// line carries the screen that staged it (its Owner), and a screen saves, cancels and shows only
// its own lines.
//
// A save runs in two halves. First every question is asked, line by line in staging order, each
// against the stock the lines before it would leave (a running stock kept in memory); nothing is
// written and no lock is held while the user thinks. Then everything is written in one short
// transaction: the register rows, the stock changes and the removal of the screen's staged lines.
// Inside it the save checks that its staged lines are still as they were, that the stock as it is
// now would have asked the same questions (for the movements that ask any), and that no saved
// ticket already has the ticket's number.

#include "database/store.h"

#include <QDate>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace db::ticket {

// One of the four movement registers and its staging table.
struct Kind {
    Movement movement;
    std::string_view registerTable; // tabrkdj
    std::string_view stagingTable;  // ltabrkdj
    std::string_view numberField;   // 入库票号
    std::string_view dateField;     // 入库日期
    std::string_view partnerField;  // 供应商全称 or 客户全称
    const char* letters;            // "rkd"

    // The lines take stock away and are checked against it (stock-out, purchase return).
    bool takesStock() const { return !addsStock(movement); }
    QString lettersText() const { return QString::fromLatin1(letters); }
    static const Kind& of(Movement m);
};

// Today's date as the tickets see it; tests set a fixed day.
using Clock = std::function<QDate()>;
void setClock(Clock clock); // an empty clock restores the computer's date
QDate today();

// The ticket number of a date and sequence: YYYY-MM-DD, the letters, at least four digits.
QString formatNumber(const Kind& k, const QDate& date, qint64 sequence);
// The sequence of a ticket number: its characters after the date and the letters, as a number
// (0 when they are not one).
qint64 sequenceOf(const Kind& k, const QString& number);
// Whether a number still fits the register's ticket-number field.
bool fits(const Kind& k, const QString& number);

struct Drawn {
    QString number;
    // The register held no ticket: this is its first number (the date display switches to
    // four-digit years).
    bool first = false;
};

// The next ticket number of the register, dated `date`: one past the sequence of the greatest
// number in the register, moved on past any number a saved ticket or a staged line already has.
// nullopt when the number would no longer fit its field. Reads only; reserves nothing.
std::optional<Drawn> draw(Store& store, const Kind& k, const QDate& date);

// A screen that stages lines, enlisted with the store's running copy for as long as it lives. The
// lines it stages are its own: only it sees them in its grid, saves them and cancels them. When
// it is gone (closed in the middle of a ticket, or its copy closed or killed) the next 登记 of
// the kind, on any screen in any copy, takes its lines up.
class Owner {
public:
    explicit Owner(Store& store);
    ~Owner();
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    const QString& name() const { return name_; }
    // Its own lines of a staging table.
    Condition lines() const;

private:
    Store& store_;
    QString name_;
};

// Takes up the lines of the kind's staging table whose screens are gone, so that they become
// `owner`'s own and are saved or cancelled with its ticket. They keep their own ticket numbers, but
// for a number that another staged ticket holds too: that ticket takes the next free number.
// Returns how many lines were taken up.
int adopt(Store& store, const Kind& k, const Owner& owner);

// Adds one line of `owner` to the staging table (an autocommitted insert, or part of an open
// Transaction).
void stage(Store& store, const Kind& k, const Owner& owner, Row line);
// The owner's staged lines, in staging order, and how many there are.
std::vector<Row> staged(Store& store, const Kind& k, const Owner& owner);
qint64 stagedCount(Store& store, const Kind& k, const Owner& owner);
// Removes the owner's staged lines (取消); other screens' lines stay.
int cancel(Store& store, const Kind& k, const Owner& owner);

// What lines of a ticket come to: how many there are, their quantities and their amounts added
// up. A sum that goes past what a number can hold is nullopt; the others are still given.
struct Totals {
    qint64 lines = 0;
    std::optional<Fixed2> quantity = Fixed2();
    std::optional<Fixed2> amount = Fixed2();
};
Totals totalsOf(const std::vector<Row>& lines);

// ---- the checks of a line at entry ----

// The largest amount a line may carry: what the "999999.99" of the amount box and the registers
// holds.
inline constexpr Fixed2 kLargestAmount = Fixed2::fromCents(99999999);
// Price times quantity, or nullopt when it does not fit kLargestAmount. (A price and a quantity
// that each fit their boxes cannot overflow when multiplied.)
std::optional<Fixed2> amountOf(Fixed2 price, Fixed2 quantity);

struct LineCheck {
    enum class Problem {
        None,
        NoCode,         // the product code is empty
        NoProduct,      // no catalogue product has exactly that code
        ZeroQuantity,   // the quantity is 0
        AmountTooLarge, // price times quantity does not fit the amount's "999999.99"
    };
    Problem problem = Problem::None;
    // The catalogue's row of the line's code, when there is one.
    std::optional<Row> product;
    // A movement that takes stock: the line would not leave more than 0 in stock (the screen asks
    // whether to change the quantity). Only worked out for a line without a problem.
    bool shortOfStock = false;
    Fixed2 onHand; // the stock on hand it was compared with (0 without a stock row)
};
// The checks of a line about to be staged, in the order they are reported: code, catalogue,
// quantity, amount, stock on hand. Reads only.
LineCheck checkLine(Store& store, const Kind& k, const Row& line);

// A question or message of the save about one staged line, in staging order.
struct Ask {
    enum class What {
        NoStockRow, // a warning: the product has no stock row; the line is dropped
        Overdraw,   // a question: the line would take the stock below 0; true keeps the line
    };
    What what;
    int line;       // place in staging order, from 0
    Row staged;     // the staged line
    Fixed2 onHand;  // the running stock before this line
};
// Answers an Ask; the answer to NoStockRow is ignored.
using Asker = std::function<bool(const Ask&)>;

struct Outcome {
    enum class Status {
        Saved,         // committed
        Empty,         // the owner had no staged line; nothing written
        StockChanged,  // the stock changed meanwhile so that the questions would have been others;
                       // nothing written, the lines stay staged
        StagingChanged,// the owner's staged lines changed meanwhile; nothing written
        NoFreeNumber,  // a ticket needed a new number and none fits; nothing written
    };
    Status status = Status::Empty;
    int written = 0; // lines written to the register
    int dropped = 0; // lines left out by the checks and answers
    // Tickets saved under another number than they were staged with, in staging order.
    struct Renumbered {
        QString from;
        QString to;
    };
    std::vector<Renumbered> renumbered;
    // What the lines written to the register come to.
    Totals saved;
};

// Saves the owner's staged ticket(s) of a register, and only those: asks, then writes in one
// transaction. Throws db::Error when the writing fails (busy, disk full, unwritable file); nothing
// is written then and the lines stay staged.
Outcome save(Store& store, const Kind& k, const Owner& owner, const Asker& ask);

} // namespace db::ticket

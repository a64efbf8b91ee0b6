#pragma once
// Movement tickets, without widgets: the four kinds of register, drawing a ticket number, staging
// a line, and the sound save of a staged ticket. The screens and the crash test's child program
// go through this very code.
//
// A save runs in two halves. First every question is asked, line by line in staging order, each
// against the stock the lines before it would leave (a running stock kept in memory); nothing is
// written and no lock is held while the user thinks. Then everything is written in one short
// transaction: the register rows, the stock changes and the emptying of the staging table. Inside
// it the save checks that the staged lines and the stock rows of their products are still as they
// were when the questions were asked, and that no saved ticket already has the ticket's number.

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

// Adds one line to the staging table (an autocommitted insert).
void stage(Store& store, const Kind& k, const Row& line);
qint64 stagedCount(Store& store, const Kind& k);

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
        Empty,         // the staging table held no line; nothing written
        StockChanged,  // a stock row of the ticket's products changed meanwhile; nothing written
        StagingChanged,// the staged lines changed meanwhile; nothing written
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
};

// Saves the staged ticket(s) of a register: asks, then writes in one transaction. Throws
// db::Error when the writing fails (busy, disk full, unwritable file); nothing is written then
// and the lines stay staged.
Outcome save(Store& store, const Kind& k, const Asker& ask);

} // namespace db::ticket

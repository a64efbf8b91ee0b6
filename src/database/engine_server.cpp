// The books on a PostgreSQL server under the store. The store's statements are written in the
// embedded engine's SQL; here they are read in the server's dialect, prepared once on the
// connection, and their rows read one at a time as they come (single-row mode), so that the
// first rows of a long read are there before the last have been sent.

#include "database/engine.h"
#include "database/error.h"
#include "database/server.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <deque>
#include <tuple>
#include <utility>
#include <vector>

namespace db::engine {

namespace {

bool wordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

namespace {

// The numbers of the value marks in a statement's text, in their order (a bare mark takes the
// number after the greatest so far), outside literals and quoted names.
std::vector<int> markNumbers(const std::string& in)
{
    std::vector<int> out;
    int most = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const char ch = in[i];
        if (ch == '\'' || ch == '"') {
            for (++i; i < in.size(); ++i)
                if (in[i] == ch) {
                    if (i + 1 < in.size() && in[i + 1] == ch)
                        ++i;
                    else
                        break;
                }
            continue;
        }
        if (ch != '?')
            continue;
        size_t e = i + 1;
        while (e < in.size() && std::isdigit(static_cast<unsigned char>(in[e])))
            ++e;
        int n = most + 1;
        if (e > i + 1)
            std::from_chars(in.data() + i + 1, in.data() + e, n);
        most = std::max(most, n);
        out.push_back(n);
        i = e - 1;
    }
    return out;
}

} // namespace

std::string serverDialect(const QString& sqlText, std::vector<int>* places)
{
    const std::string in = sqlText.toStdString();
    if (in == "BEGIN")
        return "BEGIN ISOLATION LEVEL REPEATABLE READ"; // a read of several statements: one moment's data
    // Each value the text names, numbered anew in the order of the embedded numbers.
    const std::vector<int> marks = markNumbers(in);
    const int most = marks.empty() ? 0 : *std::max_element(marks.begin(), marks.end());
    std::vector<int> place(size_t(most), 0);
    for (int n : marks)
        place[size_t(n - 1)] = 1;
    for (int k = 0, next = 0; k < most; ++k)
        if (place[size_t(k)])
            place[size_t(k)] = ++next;
    size_t mark = 0;
    std::string out;
    out.reserve(in.size() + 16);
    size_t i = 0;
    auto skipBlanks = [&](size_t at) {
        while (at < in.size() && in[at] == ' ')
            ++at;
        return at;
    };
    auto wordAt = [&](size_t at) {
        size_t e = at;
        while (e < in.size() && wordChar(in[e]))
            ++e;
        return in.substr(at, e - at);
    };
    while (i < in.size()) {
        const char ch = in[i];
        if (ch == '\'' || ch == '"') {
            // A literal or a quoted name, its doubled quotes included, as it stands.
            size_t e = i + 1;
            for (; e < in.size(); ++e) {
                if (in[e] == ch) {
                    if (e + 1 < in.size() && in[e + 1] == ch)
                        ++e;
                    else
                        break;
                }
            }
            out.append(in, i, e + 1 - i);
            i = e + 1;
            continue;
        }
        if (ch == '?') {
            size_t e = i + 1;
            while (e < in.size() && std::isdigit(static_cast<unsigned char>(in[e])))
                ++e;
            out += '$';
            out += std::to_string(place[size_t(marks[mark++] - 1)]);
            i = e;
            continue;
        }
        if (wordChar(ch) && (i == 0 || !wordChar(in[i - 1]))) {
            const std::string w = wordAt(i);
            const size_t after = i + w.size();
            if ((w == "x" || w == "X") && after < in.size() && in[after] == '\'') {
                // A blob literal: bytea's hex form.
                const size_t close = in.find('\'', after + 1);
                out += "'\\x" + in.substr(after + 1, close - after - 1) + "'::bytea";
                i = close + 1;
                continue;
            }
            if (w == "ifnull") {
                out += "coalesce";
            } else if (w == "total" && after < in.size() && in[after] == '(') {
                out += "sum"; // NULL over no rows, read as 0 like total's 0.0
            } else if (w == "IMMEDIATE") {
                // BEGIN IMMEDIATE: the write lock is the connection's to take (beginWrite).
            } else if (w == "temp" && after < in.size() && in[after] == '.') {
                out += "pg_temp";
            } else if (w == "NOT" && wordAt(skipBlanks(after)) == "INDEXED") {
                // The embedded engine's index hints: the server's planner chooses for itself.
                i = skipBlanks(after) + 7;
                continue;
            } else if (w == "INDEXED" && wordAt(skipBlanks(after)) == "BY") {
                size_t at = skipBlanks(skipBlanks(after) + 2);
                if (at < in.size() && in[at] == '"') {
                    at = in.find('"', at + 1);
                    while (at + 1 < in.size() && in[at + 1] == '"')
                        at = in.find('"', at + 2);
                    ++at;
                } else {
                    at += wordAt(at).size();
                }
                i = at;
                continue;
            } else {
                out += w;
            }
            i = after;
            continue;
        }
        out += ch;
        ++i;
    }
    if (places)
        *places = std::move(place);
    return out;
}

namespace {

// Each thread's own: what a screen waits for is its thread's, a search's gathering is another's.
thread_local qint64 t_trips = 0;

void trip()
{
    ++t_trips;
}

} // namespace

qint64 serverRoundTrips()
{
    return t_trips;
}

namespace {

// The lock every desk's writing transaction takes first ("ardv").
constexpr qint64 kWriteLock = 0x61726476;

// The most commands a pipeline holds before its results are read: their answers (a few dozen
// bytes each) must fit the socket's buffers while the program is still sending, or the server
// would wait for the program to read and the program for the server to take more.
constexpr size_t kMostPipelined = 512;

// What a connection's statements share with it: the server's connection while it lasts, and the
// statement whose rows are still coming in on it (another that runs first takes them in).
class ServerStatement;
struct Link {
    server::Connection* conn = nullptr;
    ServerStatement* reading = nullptr;
    int named = 0;
    int alive = 0; // statements made on the connection that are still there
    std::vector<std::string> unused; // prepared statements no longer wanted, let go with the next run
    // The connection's sessions: one lost and made again is a new one, where nothing prepared in
    // the earlier is known.
    int session = 0;
    // Whether a transaction was open as the last statement ended; kept when the connection is lost.
    bool inTransaction = false;
    std::function<void()> reconnected; // the connection's own settings again, then the program's hooks
    // The commands sent in libpq's pipeline whose results are not read yet (a writing
    // transaction's writes, see execLater), each one's text for the message of its failure.
    std::vector<std::string> pipelined;
    bool preparedInPipeline = false;
    bool pipelining() const { return !pipelined.empty(); }
    // Before another statement runs: takes in the rows still coming, and makes a lost connection
    // again, unless a transaction was open on it (that transaction is lost: told, not carried on
    // outside it). `intoPipeline`: the statement goes into the pipeline, and so do the releases
    // of statements no longer wanted.
    void settle(ServerStatement* next, bool intoPipeline = false);
    void enterPipeline();
    // Reads what the server sent to the idle connection without being asked (at most its last
    // words and the connection's end), so that a connection it closed shows as lost.
    void takeInWhatWaits();
    // Ends the pipeline in one round trip: every command's result read, the first failure thrown
    // (after them all, the server's transaction then failed: its end undoes it). With `last`, the
    // last command's whole result is returned, to its caller to clear.
    PGresult* finishPipeline(bool last);
    // A pipeline whose answers stopped coming leaves the connection in no known state: it is
    // taken as lost, as libpq takes a connection whose socket failed.
    bool broken = false;
    void noteState()
    {
        if (conn && !broken && PQstatus(conn->raw()) == CONNECTION_OK)
            inTransaction = PQtransactionStatus(conn->raw()) != PQTRANS_IDLE;
    }
    bool lost() const { return conn && (broken || PQstatus(conn->raw()) != CONNECTION_OK); }
};

class ServerStatement final : public Statement {
public:
    ServerStatement(std::shared_ptr<Link> link, const QString& sqlText) : link_(std::move(link)), sql_(serverDialect(sqlText, &places_))
    {
        ++link_->alive;
        for (int p : places_)
            count_ = std::max(count_, p);
        values_.resize(size_t(count_));
        set_.assign(size_t(count_), false);
        blobs_.assign(size_t(count_), 0);
    }
    ~ServerStatement() override
    {
        --link_->alive;
        reset();
        if (!name_.empty() && link_->conn)
            link_->unused.push_back(name_);
    }

    void bind(int i, std::int64_t v) override { put(i, std::to_string(v), false); }
    void bind(int i, std::string_view s) override
    {
        // A server's text holds no NUL: one that comes in a typed or pasted text stands as the
        // replacement character, which no stored text matches by chance.
        std::string text(s);
        for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at))
            text.replace(at, 1, "\xEF\xBF\xBD");
        put(i, std::move(text), false);
    }
    void bind(int i, const void* p, int n) override { put(i, std::string(static_cast<const char*>(p), size_t(n)), true); }
    void bindNull(int i) override
    {
        if (const int at = placeOf(i))
            set_[size_t(at - 1)] = false;
    }

    bool step() override
    {
        clearRow();
        if (!started_)
            start();
        if (whole_) {
            // The rows of a statement answered with a pipeline's writes, or of few rows, all there at once.
            if (wholeAt_ < PQntuples(whole_)) {
                row_ = whole_;
                rowAt_ = wholeAt_++;
                return true;
            }
            changes_ = std::atoi(PQcmdTuples(whole_));
            PQclear(whole_);
            whole_ = nullptr;
            return false;
        }
        if (!rest_.empty()) {
            row_ = rest_.front();
            rest_.pop_front();
            return true;
        }
        if (failure_) {
            // The failure that ended the rows taken in, at its place after them.
            const db::Error e = server::errorOf(pg(), failure_, link_->conn->describe(), QString::fromStdString(sql_));
            PQclear(failure_);
            failure_ = nullptr;
            throw e;
        }
        if (!running_)
            return false;
        PGresult* r = PQgetResult(pg());
        switch (r ? PQresultStatus(r) : PGRES_TUPLES_OK) {
        case PGRES_SINGLE_TUPLE: row_ = r; return true;
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
            if (r)
                changes_ = std::atoi(PQcmdTuples(r));
            PQclear(r);
            drain();
            return false;
        default: {
            const db::Error e = server::errorOf(pg(), r, link_->conn->describe(), QString::fromStdString(sql_));
            PQclear(r);
            drain();
            throw e;
        }
        }
    }

    int exec() override
    {
        if (started_) {
            while (step()) {
            }
            return changes_;
        }
        link_->settle(this);
        if (link_->pipelining()) {
            sendInPipeline();
            PGresult* r = link_->finishPipeline(true);
            changes_ = std::atoi(PQcmdTuples(r));
            PQclear(r);
            started_ = true;
            return changes_;
        }
        prepareOnce();
        auto [values, lengths, formats] = params();
        trip();
        PGresult* r = PQexecPrepared(pg(), name_.c_str(), count_, values.data(), lengths.data(), formats.data(), 0);
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            const db::Error e = server::errorOf(pg(), r, link_->conn->describe(), QString::fromStdString(sql_));
            PQclear(r);
            throw e;
        }
        changes_ = std::atoi(PQcmdTuples(r));
        PQclear(r);
        link_->noteState();
        started_ = true;
        return changes_;
    }

    void execLater() override
    {
        if (!link_->pipelining() && (!link_->conn || link_->lost() || PQtransactionStatus(pg()) != PQTRANS_INTRANS)) {
            exec();
            return;
        }
        link_->settle(this, true);
        sendInPipeline();
        if (link_->pipelined.size() >= kMostPipelined)
            link_->finishPipeline(false);
    }

    void reset() noexcept override
    {
        clearRow();
        if (whole_)
            PQclear(whole_);
        whole_ = nullptr;
        for (PGresult* r : rest_)
            PQclear(r);
        rest_.clear();
        drain();
        if (failure_)
            PQclear(failure_);
        failure_ = nullptr;
        started_ = false;
    }
    void clearBindings() noexcept override { std::fill(set_.begin(), set_.end(), false); }
    void fewRows() override { few_ = true; }

    bool isNull(int c) const override { return !row_ || PQgetisnull(row_, rowAt_, c); }
    std::int64_t int64(int c) const override
    {
        const std::string_view t = text(c);
        std::int64_t v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    std::string_view text(int c) const override
    {
        if (!row_)
            return std::string_view("", 0);
        return std::string_view(PQgetvalue(row_, rowAt_, c), size_t(PQgetlength(row_, rowAt_, c)));
    }
    QByteArray blob(int c) const override
    {
        const std::string_view t = text(c);
        if (row_ && PQftype(row_, c) == 17 /* bytea */ && t.size() >= 2 && t[0] == '\\' && t[1] == 'x')
            return QByteArray::fromHex(QByteArray::fromRawData(t.data() + 2, qsizetype(t.size() - 2)));
        return QByteArray(t.data(), qsizetype(t.size()));
    }

    // Takes in the rows still coming, so that another statement can run on the connection.
    void takeRest()
    {
        while (PGresult* r = PQgetResult(pg())) {
            const ExecStatusType s = PQresultStatus(r);
            if (s == PGRES_SINGLE_TUPLE) {
                rest_.push_back(r);
                continue;
            }
            if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
                // Kept to be thrown where the rows are read.
                if (failure_)
                    PQclear(r);
                else
                    failure_ = r;
                continue;
            }
            changes_ = std::atoi(PQcmdTuples(r));
            PQclear(r);
        }
        running_ = false;
        if (link_->reading == this)
            link_->reading = nullptr;
    }

private:
    pg_conn* pg() const { return link_->conn->raw(); }
    // The server's number of an embedded value number; 0 for one the text does not name.
    int placeOf(int i) const
    {
        if (i < 1)
            throw std::logic_error("a value bound before a statement's first mark: " + sql_);
        return size_t(i) <= places_.size() ? places_[size_t(i - 1)] : 0;
    }
    void put(int i, std::string v, bool blob)
    {
        const int at = placeOf(i);
        if (at == 0)
            return;
        values_[size_t(at - 1)] = std::move(v);
        set_[size_t(at - 1)] = true;
        blobs_[size_t(at - 1)] = blob ? 1 : 0;
    }
    std::tuple<std::vector<const char*>, std::vector<int>, std::vector<int>> params() const
    {
        const size_t n = size_t(count_);
        std::vector<const char*> values(n);
        std::vector<int> lengths(n), formats(n);
        for (size_t k = 0; k < size_t(count_); ++k) {
            values[k] = set_[k] ? values_[k].data() : nullptr;
            lengths[k] = set_[k] ? int(values_[k].size()) : 0;
            formats[k] = set_[k] ? blobs_[k] : 0;
        }
        return {values, lengths, formats};
    }
    void prepareOnce()
    {
        if (!name_.empty() && session_ == link_->session)
            return;
        if (!link_->conn)
            throw db::Error(db::Error::Kind::Io, QStringLiteral("与数据库服务器的连接已经关闭。"));
        std::string name = "a" + std::to_string(++link_->named);
        trip();
        PGresult* r = PQprepare(pg(), name.c_str(), sql_.c_str(), count_, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            const db::Error e = server::errorOf(pg(), r, link_->conn->describe(), QString::fromStdString(sql_));
            PQclear(r);
            throw e;
        }
        PQclear(r);
        name_ = std::move(name);
        session_ = link_->session;
    }
    // Sends the statement into the connection's pipeline, prepared there first where it is new to
    // the session; nothing is waited for.
    void sendInPipeline()
    {
        if (!link_->conn)
            throw db::Error(db::Error::Kind::Io, QStringLiteral("与数据库服务器的连接已经关闭。"));
        link_->enterPipeline();
        if (name_.empty() || session_ != link_->session) {
            std::string name = "a" + std::to_string(++link_->named);
            if (!PQsendPrepare(pg(), name.c_str(), sql_.c_str(), count_, nullptr))
                sendFailed();
            link_->pipelined.push_back(sql_);
            link_->preparedInPipeline = true;
            name_ = std::move(name);
            session_ = link_->session;
        }
        auto [values, lengths, formats] = params();
        if (!PQsendQueryPrepared(pg(), name_.c_str(), count_, values.data(), lengths.data(), formats.data(), 0))
            sendFailed();
        link_->pipelined.push_back(sql_);
    }
    [[noreturn]] void sendFailed()
    {
        const db::Error e = server::errorOf(pg(), nullptr, link_->conn->describe(), QString::fromStdString(sql_));
        if (!link_->pipelining())
            PQexitPipelineMode(pg());
        throw e;
    }
    void start()
    {
        link_->settle(this);
        if (link_->pipelining()) {
            // Sent after the writes before it, and answered with them in one round trip.
            sendInPipeline();
            started_ = true;
            whole_ = link_->finishPipeline(true);
            wholeAt_ = 0;
            return;
        }
        prepareOnce();
        auto [values, lengths, formats] = params();
        trip();
        if (few_) {
            // A few rows: one answer, not a result made for each row.
            PGresult* r = PQexecPrepared(pg(), name_.c_str(), count_, values.data(), lengths.data(), formats.data(), 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
                const db::Error e = server::errorOf(pg(), r, link_->conn->describe(), QString::fromStdString(sql_));
                PQclear(r);
                throw e;
            }
            link_->noteState();
            started_ = true;
            whole_ = r;
            wholeAt_ = 0;
            return;
        }
        if (!PQsendQueryPrepared(pg(), name_.c_str(), count_, values.data(), lengths.data(), formats.data(), 0))
            throw server::errorOf(pg(), nullptr, link_->conn->describe(), QString::fromStdString(sql_));
        PQsetSingleRowMode(pg());
        started_ = true;
        running_ = true;
        link_->reading = this;
    }
    // Takes what is left of the run's results (the rest of its rows, its end) and lets them go:
    // the connection takes no other statement before.
    void drain() noexcept
    {
        if (running_ && link_->conn) {
            while (PGresult* r = PQgetResult(pg()))
                PQclear(r);
            link_->noteState();
        }
        endRun();
    }
    void endRun() noexcept
    {
        running_ = false;
        if (link_->reading == this)
            link_->reading = nullptr;
    }
    void clearRow() noexcept
    {
        if (row_ && row_ != whole_)
            PQclear(row_);
        row_ = nullptr;
        rowAt_ = 0;
    }

    std::shared_ptr<Link> link_;
    std::vector<int> places_;
    std::string sql_;
    int count_ = 0;
    std::string name_;
    int session_ = 0; // the connection's session it was prepared in
    std::vector<std::string> values_;
    std::vector<bool> set_;
    std::vector<int> blobs_;
    bool started_ = false;
    bool running_ = false;
    int changes_ = 0;
    PGresult* row_ = nullptr;
    int rowAt_ = 0;             // the row of row_ the statement stands on
    PGresult* whole_ = nullptr; // all the rows, for a statement answered with a pipeline or of few rows
    bool few_ = false;
    int wholeAt_ = 0;
    std::deque<PGresult*> rest_;
    PGresult* failure_ = nullptr;
};

void Link::settle(ServerStatement* next, bool intoPipeline)
{
    if (reading && reading != next)
        reading->takeRest();
    // A connection the server closed while it sat idle (the server stopped and started again
    // since its last statement) is known to libpq only once it reads from it: what the server
    // left on the socket is read first, so that a statement sent after the server is back goes
    // on a connection made again instead of failing on the dead one.
    if (!reading && !pipelining())
        takeInWhatWaits();
    if (lost()) {
        reading = nullptr;
        pipelined.clear(); // went with the connection, their transaction with them
        preparedInPipeline = false;
        const QString server = conn->describe();
        if (inTransaction)
            throw db::Error(db::Error::Kind::Io,
                            QStringLiteral("与数据库服务器（%1）的连接中断了，这一步没有完成，数据没有改动。服务器恢复后请再试一次。").arg(server),
                            QString::fromUtf8(PQerrorMessage(conn->raw())).trimmed());
        trip();
        PQreset(conn->raw());
        broken = false;
        if (lost())
            throw db::Error(db::Error::Kind::Io, QStringLiteral("连接不上数据库服务器（%1）。请等服务器恢复后再试，数据没有改动。").arg(server),
                            QString::fromUtf8(PQerrorMessage(conn->raw())).trimmed());
        ++session;
        unused.clear();
        inTransaction = false;
        if (reconnected)
            reconnected();
    }
    if (!unused.empty() && conn && (intoPipeline || pipelining())) {
        enterPipeline();
        for (const std::string& n : unused) {
            const std::string text = "DEALLOCATE " + n;
            if (PQsendQueryParams(conn->raw(), text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
                pipelined.push_back(text);
        }
        unused.clear();
    } else if (!unused.empty() && conn) {
        std::string text;
        for (const std::string& n : unused)
            text += "DEALLOCATE " + n + ';';
        unused.clear();
        trip();
        PQclear(PQexec(conn->raw(), text.c_str()));
    }
}

void Link::takeInWhatWaits()
{
    if (!conn || broken || PQstatus(conn->raw()) != CONNECTION_OK)
        return;
    const int fd = PQsocket(conn->raw());
    // The server's last words (a notice that it is shutting down) and then the end of the
    // connection each take a read: a few, while the socket has anything to read.
    for (int i = 0; i < 4 && fd >= 0; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
            return;
        if (!PQconsumeInput(conn->raw()) || PQstatus(conn->raw()) != CONNECTION_OK)
            return;
    }
}

void Link::enterPipeline()
{
    if (PQpipelineStatus(conn->raw()) == PQ_PIPELINE_OFF && !PQenterPipelineMode(conn->raw()))
        throw server::errorOf(conn->raw(), nullptr, conn->describe(), QStringLiteral("pipeline"));
}

PGresult* Link::finishPipeline(bool last)
{
    pg_conn* pg = conn->raw();
    const std::vector<std::string> texts = std::move(pipelined);
    pipelined.clear();
    const bool prepared = std::exchange(preparedInPipeline, false);
    const size_t commands = texts.size();
    PGresult* failure = nullptr;
    size_t failed = 0;
    PGresult* answer = nullptr;
    bool synced = false;
    trip();
    if (PQpipelineSync(pg)) {
        // Each command's results end with a null; the sync's comes after them all.
        size_t at = 0;
        for (;;) {
            PGresult* r = PQgetResult(pg);
            if (!r) {
                if (++at > commands || lost())
                    break;
                continue;
            }
            const ExecStatusType s = PQresultStatus(r);
            if (s == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                synced = true;
                break;
            }
            const bool error = s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE;
            if (error && !failure) {
                failure = r;
                failed = std::min(at, commands - 1);
            } else if (last && at + 1 == commands && !answer && s != PGRES_PIPELINE_ABORTED && !error) {
                answer = r;
            } else {
                PQclear(r);
            }
        }
    }
    if (synced)
        PQexitPipelineMode(pg);
    else
        broken = true;
    noteState();
    if (!failure && (lost() || (last && !answer))) {
        failed = commands ? commands - 1 : 0;
        const db::Error e = server::errorOf(pg, nullptr, conn->describe(), commands ? QString::fromStdString(texts[failed]) : QString());
        if (answer)
            PQclear(answer);
        throw e;
    }
    if (failure) {
        if (answer)
            PQclear(answer);
        // A statement prepared after the failure never was: every statement prepares anew.
        if (prepared)
            ++session;
        const db::Error e = server::errorOf(pg, failure, conn->describe(), QString::fromStdString(texts[failed]));
        PQclear(failure);
        throw e;
    }
    return answer;
}

class ServerConnection final : public Connection {
public:
    explicit ServerConnection(const QString& conninfo)
        : conn_(std::make_unique<server::Connection>(conninfo)), link_(std::make_shared<Link>())
    {
        link_->conn = conn_.get();
        cancel_ = PQgetCancel(conn_->raw());
        setLockWait(5000);
        link_->reconnected = [this] {
            exec(QStringLiteral("SET client_encoding = 'UTF8'"));
            setLockWait(lockWaitMs_);
            if (cancel_)
                PQfreeCancel(cancel_);
            cancel_ = PQgetCancel(conn_->raw());
            for (const auto& f : hooks_)
                f();
        };
    }
    void whenReconnected(std::function<void()> f) override { hooks_.push_back(std::move(f)); }
    bool statementsAlive() override { return link_->alive > 0; }
    ~ServerConnection() override
    {
        link_->conn = nullptr;
        link_->reading = nullptr;
        if (cancel_)
            PQfreeCancel(cancel_);
    }
    Kind kind() const override { return Kind::Server; }
    std::unique_ptr<Statement> prepare(const QString& sqlText) override { return std::make_unique<ServerStatement>(link_, sqlText); }
    int exec(const QString& sqlText) override
    {
        if (sqlText == QLatin1String("ROLLBACK") && link_->lost()) {
            // The server ended the transaction with the connection.
            link_->inTransaction = false;
            link_->pipelined.clear();
            return 0;
        }
        link_->settle(nullptr);
        const std::string text = serverDialect(sqlText);
        if (link_->pipelining()) {
            // A single command goes with the writes before it; several, or an undoing (which
            // must run even where one of them failed), after their results.
            const bool undoing = sqlText.startsWith(QLatin1String("ROLLBACK"));
            if (!undoing && text.find(';') == std::string::npos) {
                if (!PQsendQueryParams(conn_->raw(), text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
                    throw server::errorOf(conn_->raw(), nullptr, conn_->describe(), sqlText);
                link_->pipelined.push_back(text);
                PGresult* r = link_->finishPipeline(true);
                const int n = std::atoi(PQcmdTuples(r));
                PQclear(r);
                return n;
            }
            try {
                link_->finishPipeline(false);
            } catch (const db::Error&) {
                if (!undoing)
                    throw;
            }
        }
        trip();
        PGresult* r = PQexec(conn_->raw(), text.c_str());
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            const db::Error e = server::errorOf(conn_->raw(), r, conn_->describe(), sqlText);
            PQclear(r);
            throw e;
        }
        const int n = std::atoi(PQcmdTuples(r));
        PQclear(r);
        link_->noteState();
        return n;
    }
    bool inTransaction() override
    {
        return link_->lost() ? link_->inTransaction : PQtransactionStatus(conn_->raw()) != PQTRANS_IDLE;
    }
    void beginWrite() override
    {
        // One desk writes at a time, as one copy does on a data directory: the lock is the
        // transaction's, let go by its end or by the server when the desk's connection is gone.
        // Waited for, not sent ahead with the first statement: a transaction begun holds the
        // lock, before it has run anything (another desk in the middle of a write is one).
        try {
            exec(QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(%1)").arg(kWriteLock));
        } catch (...) {
            if (inTransaction())
                PQclear(PQexec(conn_->raw(), "ROLLBACK"));
            throw;
        }
    }
    void beginRead() override
    {
        // Sent into the pipeline, answered with the transaction's first statement.
        // Statements let go of are deallocated after the beginning, inside the transaction: one
        // sent before would open the pipeline's implicit transaction, in which a BEGIN with an
        // isolation level must come first.
        std::vector<std::string> unused = std::exchange(link_->unused, {});
        const int session = link_->session;
        link_->settle(nullptr, true);
        if (link_->session == session)
            link_->unused = std::move(unused); // (a connection made again knows none of them)
        else
            link_->unused.clear();
        link_->enterPipeline();
        const std::string text = "BEGIN ISOLATION LEVEL REPEATABLE READ";
        if (!PQsendQueryParams(conn_->raw(), text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
            // The connection failed under the sending: taken as lost, nothing begun.
            const db::Error e = server::errorOf(conn_->raw(), nullptr, conn_->describe(), QString::fromStdString(text));
            link_->pipelined.clear();
            link_->broken = true;
            throw e;
        }
        link_->pipelined.push_back(text);
        // Begun as far as the program goes: a connection lost from now on has lost the transaction.
        link_->inTransaction = true;
        link_->settle(nullptr, true);
    }
    void plan(Planning how) override
    {
        if (!inTransaction())
            return;
        link_->settle(nullptr, true);
        link_->enterPipeline();
        std::vector<std::string> texts{how == Planning::OnceForAny ? "SET LOCAL plan_cache_mode = force_generic_plan"
                                                                   : "SET LOCAL plan_cache_mode = force_custom_plan"};
        if (how == Planning::WalkingTheOrder)
            texts.emplace_back("SET LOCAL enable_sort = off"); // (a sort left where nothing else gives the order)
        for (const std::string& text : texts) {
            if (!PQsendQueryParams(conn_->raw(), text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
                throw server::errorOf(conn_->raw(), nullptr, conn_->describe(), QString::fromStdString(text));
            link_->pipelined.push_back(text);
        }
    }
    void interrupt() noexcept override
    {
        char why[256];
        interrupted_ = true;
        if (cancel_)
            PQcancel(cancel_, why, sizeof why);
    }
    bool fitForReuse() noexcept override
    {
        if (link_->lost())
            return false;
        if (!interrupted_.exchange(false) && !inTransaction())
            return true;
        // PQcancel returns once the server has signalled the session, so the signal is there before
        // the session reads anything sent after: it stops the statement that was running, or is
        // ignored by an idle session, or stops the first statement sent after, then spent. Each
        // try ends the transaction the cancel may have left and runs a statement that must pass.
        for (int tries = 0; tries < 3 && !link_->lost(); ++tries) {
            try {
                if (inTransaction())
                    exec(QStringLiteral("ROLLBACK"));
                exec(QStringLiteral("SELECT 1"));
                if (!inTransaction())
                    return true;
            } catch (...) {
            }
        }
        return false;
    }
    void setLockWait(int ms) override
    {
        lockWaitMs_ = ms;
        exec(QStringLiteral("SET lock_timeout = %1").arg(ms));
    }

private:
    std::unique_ptr<server::Connection> conn_;
    std::shared_ptr<Link> link_;
    PGcancel* cancel_ = nullptr;
    std::atomic<bool> interrupted_{false};
    int lockWaitMs_ = 5000;
    std::vector<std::function<void()>> hooks_;
};

} // namespace

std::unique_ptr<Connection> server(const QString& conninfo)
{
    return std::make_unique<ServerConnection>(conninfo);
}

} // namespace db::engine

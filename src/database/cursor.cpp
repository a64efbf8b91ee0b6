#include "database/cursor.h"

#include "database/sql.h"
#include "database/store.h"

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

#include <cstring>
#include <map>

namespace db {

struct Cursor::Statements {
    // One slot per kind of fetch, prepared on first use in the current order.
    std::unique_ptr<SQLite::Statement> prepared[6];
    void clear()
    {
        for (auto& s : prepared)
            s.reset();
    }
};

namespace {

const char* const kFetches[] = {"first", "last", "next", "prev", "seek", "goto"};

int slotOf(const char* which)
{
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(kFetches[i], which) == 0)
            return i;
    throw std::logic_error(std::string("no cursor fetch ") + which);
}

} // namespace

Cursor::Cursor(Store& store, std::string_view table)
    : store_(&store), table_(&schema::table(table)), row_(*table_), st_(std::make_unique<Statements>())
{
}

Cursor::~Cursor() = default;
Cursor::Cursor(Cursor&&) noexcept = default;

void Cursor::setOrder(std::string_view tag)
{
    if (!tag.empty()) {
        bool known = false;
        for (auto t : table_->tags)
            known = known || t == tag;
        if (!known)
            throw std::logic_error("no tag " + std::string(tag) + " on " + std::string(table_->name));
    }
    tag_ = tag;
    st_->clear();
    if (state_ == State::OnRow)
        goTo(row_.rowid()); // picks up the row's key in the new order
}

bool Cursor::fetch(const char* which, bool bindKey, const QByteArray& key)
{
    const std::string_view name(which);
    auto& slot = st_->prepared[slotOf(which)];
    if (!slot) {
        const QString cols = sql::columns(*table_);
        const QString tab = sql::qualified(*table_);
        QString sqlText;
        if (tag_.empty()) {
            // Stored order: the rowid is the key.
            static const std::map<std::string, QString> stored = {
                {"first", QStringLiteral("ORDER BY rowid LIMIT 1")},
                {"last", QStringLiteral("ORDER BY rowid DESC LIMIT 1")},
                {"next", QStringLiteral("WHERE rowid > ?2 ORDER BY rowid LIMIT 1")},
                {"prev", QStringLiteral("WHERE rowid < ?2 ORDER BY rowid DESC LIMIT 1")},
                {"goto", QStringLiteral("WHERE rowid = ?2")},
            };
            sqlText = QStringLiteral("SELECT %1, x'' FROM %2 ").arg(cols, tab) + stored.at(std::string(name));
        } else {
            const QString k = sql::quoted(schema::sortKeyColumn(tag_));
            const std::map<std::string, QString> keyed = {
                {"first", QStringLiteral("ORDER BY %1, rowid LIMIT 1")},
                {"last", QStringLiteral("ORDER BY %1 DESC, rowid DESC LIMIT 1")},
                {"next", QStringLiteral("WHERE %1 >= ?1 AND (%1 > ?1 OR rowid > ?2) ORDER BY %1, rowid LIMIT 1")},
                {"prev", QStringLiteral("WHERE %1 <= ?1 AND (%1 < ?1 OR rowid < ?2) ORDER BY %1 DESC, rowid DESC LIMIT 1")},
                {"seek", QStringLiteral("WHERE %1 >= ?1 ORDER BY %1, rowid LIMIT 1")},
                {"goto", QStringLiteral("WHERE rowid = ?2")},
            };
            const QString tail = keyed.at(std::string(name));
            sqlText = QStringLiteral("SELECT %1, %2 FROM %3 ").arg(cols, k, tab) + (tail.contains(u'%') ? tail.arg(k) : tail);
        }
        translateSqliteErrors([&] { slot = std::make_unique<SQLite::Statement>(store_->connection(), sql::utf8(sqlText)); });
    }
    SQLite::Statement& st = *slot;
    bool found = false;
    translateSqliteErrors([&] {
        try {
            const int params = st.getBindParameterCount();
            if (bindKey && params >= 1 && name != "goto")
                st.bind(1, key.constData(), int(key.size()));
            if (params >= 2)
                st.bind(2, static_cast<int64_t>(row_.rowid()));
            found = st.executeStep();
            if (found) {
                row_ = sql::readRow(st, *table_);
                const int kc = int(table_->fields.size()) + 1;
                SQLite::Column k = st.getColumn(kc);
                key_ = QByteArray(static_cast<const char*>(k.getBlob()), k.getBytes());
            }
            st.reset();
            st.clearBindings();
        } catch (...) {
            st.reset();
            throw;
        }
    });
    return found;
}

void Cursor::land(bool found, State otherwise)
{
    if (found) {
        state_ = State::OnRow;
    } else {
        state_ = otherwise;
        row_ = Row(*table_);
        key_.clear();
    }
}

bool Cursor::first()
{
    land(fetch("first", false), State::AfterLast);
    return onRow();
}

bool Cursor::last()
{
    land(fetch("last", false), State::BeforeFirst);
    return onRow();
}

bool Cursor::next()
{
    if (state_ == State::BeforeFirst)
        return first();
    if (state_ == State::AfterLast)
        return false;
    land(fetch("next", true, key_), State::AfterLast);
    return onRow();
}

bool Cursor::previous()
{
    if (state_ == State::AfterLast)
        return last();
    if (state_ == State::BeforeFirst)
        return false;
    land(fetch("prev", true, key_), State::BeforeFirst);
    return onRow();
}

bool Cursor::seek(const QString& key)
{
    if (tag_.empty())
        throw std::logic_error("seek needs a tag order");
    QString k = key;
    while (k.endsWith(u' '))
        k.chop(1);
    const QByteArray sk = store_->collator().sortKey(k);
    land(fetch("seek", true, sk), State::AfterLast);
    return onRow() && row_.text(tag_) == k;
}

bool Cursor::goTo(qint64 rowid)
{
    Row keep = row_;
    row_.setRowid(rowid);
    bool found = fetch("goto", false);
    if (!found)
        row_ = keep;
    land(found, State::AfterLast);
    return found;
}

bool Cursor::refresh()
{
    if (state_ != State::OnRow)
        return false;
    return goTo(row_.rowid());
}

} // namespace db

#include "database/cursor.h"

#include "database/sql.h"
#include "database/store.h"


namespace db {

struct Cursor::Statements {
    // One slot per kind of fetch, prepared on first use in the current order. A step runs for
    // every row a screen shows or a walk passes: on the engine's own interface.
    std::unique_ptr<engine::Statement> prepared[kFetches];
    std::unique_ptr<engine::Statement>& slot(Fetch f) { return prepared[int(f)]; }
    void clear()
    {
        for (auto& s : prepared)
            s.reset();
    }
};

Cursor::Cursor(Store& store, std::string_view table)
    : store_(&store), table_(&schema::table(table)), row_(*table_), blank_(*table_), st_(std::make_unique<Statements>())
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
    // The place in the new order comes from the row's values, which a removed row still has.
    if (state_ == State::OnRow || state_ == State::Removed)
        key_ = keyOf(row_);
    if (state_ == State::OnRow)
        refresh();
}

QByteArray Cursor::keyOf(const Row& r) const
{
    if (tag_.empty())
        return {}; // stored order: the rowid is the key
    return store_->collator().sortKey(r.text(tag_));
}

QString Cursor::statementText(Fetch which) const
{
    const QString& cols = sql::columns(*table_);
    const QString& tab = sql::qualified(*table_);
    if (tag_.empty()) {
        // Stored order: the rowid is the key.
        QString tail;
        switch (which) {
        case Fetch::First: tail = QStringLiteral("ORDER BY rowid LIMIT 1"); break;
        case Fetch::Last: tail = QStringLiteral("ORDER BY rowid DESC LIMIT 1"); break;
        case Fetch::Next: tail = QStringLiteral("WHERE rowid > ?2 ORDER BY rowid LIMIT 1"); break;
        case Fetch::Previous: tail = QStringLiteral("WHERE rowid < ?2 ORDER BY rowid DESC LIMIT 1"); break;
        case Fetch::GoTo: tail = QStringLiteral("WHERE rowid = ?2"); break;
        case Fetch::Seek: throw std::logic_error("seek needs a tag order");
        }
        return QStringLiteral("SELECT %1, x'' FROM %2 ").arg(cols, tab) + tail;
    }
    QString tail;
    switch (which) {
    case Fetch::First: tail = QStringLiteral("ORDER BY %1, rowid LIMIT 1"); break;
    case Fetch::Last: tail = QStringLiteral("ORDER BY %1 DESC, rowid DESC LIMIT 1"); break;
    case Fetch::Next: tail = QStringLiteral("WHERE %1 >= ?1 AND (%1 > ?1 OR rowid > ?2) ORDER BY %1, rowid LIMIT 1"); break;
    case Fetch::Previous:
        tail = QStringLiteral("WHERE %1 <= ?1 AND (%1 < ?1 OR rowid < ?2) ORDER BY %1 DESC, rowid DESC LIMIT 1");
        break;
    case Fetch::Seek: tail = QStringLiteral("WHERE %1 >= ?1 ORDER BY %1, rowid LIMIT 1"); break;
    case Fetch::GoTo: tail = QStringLiteral("WHERE rowid = ?2"); break;
    }
    const QString k = sql::quoted(schema::sortKeyColumn(tag_));
    return QStringLiteral("SELECT %1, %2 FROM %3 ").arg(cols, k, tab) + (tail.contains(u'%') ? tail.arg(k) : tail);
}

bool Cursor::fetch(Fetch which, const QByteArray& key, qint64 rowid)
{
    auto& slot = st_->slot(which);
    if (!slot) {
        const QString sqlText = statementText(which);
        translateSqliteErrors([&] { slot = store_->engine().prepare(sqlText); });
    }
    engine::Statement& st = *slot;
    // Which of the key (?1) and the rowid (?2) a statement takes is in its text.
    const bool takesKey = !tag_.empty() && (which == Fetch::Next || which == Fetch::Previous || which == Fetch::Seek);
    const bool takesRowid = which == Fetch::Next || which == Fetch::Previous || which == Fetch::GoTo;
    bool found = false;
    translateSqliteErrors([&] {
        engine::ReleaseAfter release{st};
        if (takesKey)
            st.bind(1, key.constData(), int(key.size()));
        if (takesRowid)
            st.bind(2, std::int64_t(rowid));
        found = st.step();
        if (found) {
            row_ = sql::readRow(st, *table_);
            rowid_ = row_.rowid();
            key_ = st.blob(int(table_->fields.size()) + 1);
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
        rowid_ = 0;
    }
}

bool Cursor::first()
{
    land(fetch(Fetch::First), State::AfterLast);
    return onRow();
}

bool Cursor::last()
{
    land(fetch(Fetch::Last), State::BeforeFirst);
    return onRow();
}

bool Cursor::next()
{
    if (state_ == State::BeforeFirst)
        return first();
    if (state_ == State::AfterLast)
        return false;
    // On a row or in the place of a removed one: the step goes by its key and rowid alike.
    land(fetch(Fetch::Next, key_, rowid_), State::AfterLast);
    return onRow();
}

bool Cursor::previous()
{
    if (state_ == State::AfterLast)
        return last();
    if (state_ == State::BeforeFirst)
        return false;
    land(fetch(Fetch::Previous, key_, rowid_), State::BeforeFirst);
    return onRow();
}

bool Cursor::seek(const QString& key)
{
    if (tag_.empty())
        throw std::logic_error("seek needs a tag order");
    const QString k = text::rtrimBlanks(key);
    land(fetch(Fetch::Seek, store_->collator().sortKey(k)), State::AfterLast);
    return onRow() && row_.text(tag_) == k;
}

bool Cursor::goTo(qint64 rowid)
{
    if (!fetch(Fetch::GoTo, {}, rowid))
        return false;
    land(true, State::AfterLast);
    return true;
}

bool Cursor::goTo(const Row& row)
{
    if (goTo(row.rowid()))
        return true;
    row_ = row;
    rowid_ = row.rowid();
    key_ = keyOf(row);
    state_ = State::Removed;
    return false;
}

bool Cursor::refresh()
{
    if (state_ != State::OnRow)
        return false;
    if (fetch(Fetch::GoTo, {}, rowid_))
        return true;
    // Gone since it was read: the cursor keeps its place, row_ its values, for the next step.
    state_ = State::Removed;
    return false;
}

} // namespace db

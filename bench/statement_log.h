#pragma once
// Records the statements the store runs, on every connection opened while a recorder lives: the
// SQL text, how many virtual-machine steps each execution took, how many of them stepped a full
// scan, and whether it sorted. Comparing the steps of one operation on a small and a large table
// shows whether it looks rows up or walks them; the query plan says through which index.

#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;

namespace bench {

struct StatementRun {
    QString sql;
    int vmSteps = 0;
    int fullScanSteps = 0;
    int sorts = 0;
};

class StatementRecorder {
public:
    // Watches every connection opened from now on (and only those).
    StatementRecorder();
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;

    void clear() { runs_.clear(); }
    const std::vector<StatementRun>& runs() const { return runs_; }

    // For the callback of the watched connections.
    void add(StatementRun r) { runs_.push_back(std::move(r)); }

private:
    std::vector<StatementRun> runs_;
};

// EXPLAIN QUERY PLAN of a statement, one line per step of the plan ("SEARCH tabrkdj USING ...").
QStringList queryPlan(sqlite3* db, const QString& sql);

// Whether a statement is transaction control or the read that starts a snapshot, not a search.
bool isHousekeeping(const QString& sql);

} // namespace bench

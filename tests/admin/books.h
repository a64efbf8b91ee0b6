#pragma once
// What the administration tests look at: the books as a whole, the files of a folder, a copy run
// to its end, and a folder nobody can write to.

#include <QString>
#include <QStringList>

#include <map>

namespace db {
class CopyJob;
class Store;
}

namespace admin_tests {

// Every row of every table, as text, in stored order.
QString booksOf(db::Store& s);
// The names of the files in a folder (hidden ones too), sorted.
QStringList filesIn(const QString& folder);
// The name and a digest of the content of each file in a folder.
std::map<QString, QByteArray> contentsOf(const QString& folder);
// Waits until the job has finished.
void wait(db::CopyJob& job);
// Each product's stock is the sum of its saved movements, and each ticket is wholly there (its
// lines say how many it has).
void expectWholeBooks(db::Store& s);

// A folder made read-only for as long as this lives, for the running user even when that is
// the superuser (through the file system's immutable flag then).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder() { release(); }
    bool held() const { return held_; }
    void release();

private:
    QString folder_;
    bool held_ = false;
    bool immutable_ = false;
};

} // namespace admin_tests

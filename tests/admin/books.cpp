/*
 * Turns a database or a folder into plain values that tests can compare, and controls what happens
 * around them. booksOf and contentsOf are snapshots: one taken before an action and one after are
 * equal when nothing changed. expectWholeBooks needs no earlier snapshot, since it checks the
 * stored rows against each other. wait polls a copy job until it ends, and ReadOnlyFolder takes
 * write access from a folder until release gives it back.
 */
#include "books.h"

#include "database/backup.h"
#include "database/store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace admin_tests {

namespace {

QString textOf(const db::Value& v)
{
    if (auto s = std::get_if<QString>(&v))
        return *s;
    // Fixed-point numbers go out as the integer from cents(), so no decimal formatting enters the
    // comparison.
    if (auto n = std::get_if<db::Fixed2>(&v))
        return QString::number(n->cents());
    if (auto d = std::get_if<QDate>(&v))
        return d->toString(Qt::ISODate);
    return std::get<bool>(v) ? QStringLiteral("T") : QStringLiteral("F");
}

} // namespace

QString booksOf(db::Store& s)
{
    QString out;
    for (auto& t : db::schema::tables()) {
        out += t.qname() + u'\n';
        for (const db::Row& r : s.rows(t.name)) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i)
                cells << textOf(r.at(i));
            out += cells.join(u'|') + u'\n';
        }
    }
    return out;
}

QStringList filesIn(const QString& folder)
{
    QStringList out = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Sorted by character code, so the result can be compared with a literal list.
    out.sort();
    return out;
}

std::map<QString, QByteArray> contentsOf(const QString& folder)
{
    std::map<QString, QByteArray> out;
    for (const QString& f : filesIn(folder)) {
        QFile file(QDir(folder).filePath(f));
        file.open(QIODevice::ReadOnly);
        out[f] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

void wait(db::CopyJob& job)
{
    // At least a minute in all. A failed ASSERT leaves only this function; the caller goes on.
    for (int i = 0; i < 60000 && !job.finished(); ++i)
        QThread::msleep(1);
    ASSERT_TRUE(job.finished());
}

void expectWholeBooks(db::Store& s)
{
    std::map<QString, std::int64_t> moved;
    std::map<QString, int> linesOf;
    std::map<QString, int> declared;
    auto collect = [&](std::string_view reg, std::string_view numberField, int sign) {
        for (auto& r : s.rows(reg)) {
            moved[r.text("产品编号")] += sign * r.number("数量").cents();
            const QString t = r.text(numberField);
            ++linesOf[t];
            // The line count follows two leading characters: "XX12" declares 12. The last line
            // read for a ticket decides.
            declared[t] = r.text("货位").mid(2).toInt();
        }
    };
    collect(db::tables::rkdj, "入库票号", +1);
    collect(db::tables::ckdj, "出库票号", -1);
    EXPECT_FALSE(linesOf.empty());
    for (auto& [ticket, n] : linesOf)
        EXPECT_EQ(n, declared[ticket]) << "torn ticket " << ticket.toStdString();
    std::map<QString, std::int64_t> stock;
    for (auto& r : s.rows(db::tables::kc))
        stock[r.text("产品编号")] = r.number("库存数量").cents();
    // Looking up a product without a stock row adds a zero, so it passes only when its movements
    // sum to 0.
    for (auto& [code, sum] : moved)
        EXPECT_EQ(stock[code], sum) << code.toStdString();
    // Every moved product is in stock by now, so a difference means stock without movements.
    EXPECT_EQ(stock.size(), moved.size());
}

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : folder_(folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::geteuid() != 0) {
        held_ = ::chmod(path.constData(), 0500) == 0;
        return;
    }
    // The superuser writes through any mode; an immutable folder refuses even it.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        // Added to the flags just read, so the others stay set.
        flags |= FS_IMMUTABLE_FL;
        immutable_ = held_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
}

void ReadOnlyFolder::release()
{
    if (!held_)
        return;
    // Cleared first, so the destructor does nothing after an explicit release.
    held_ = false;
    const QByteArray path = QFile::encodeName(folder_);
    if (!immutable_) {
        ::chmod(path.constData(), 0700);
        return;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
}

} // namespace admin_tests

/*
 * Runs a move of the books from the command line and turns the outcome into an exit code: none
 * when neither switch is present, 0 after a move, 1 on a failure, 2 on wrong usage. The result
 * goes to stdout, usage and failures to stderr.
 */
#include "startup/movecommand.h"

#include "database/error.h"
#include "database/move.h"
#include "startup/home.h"

#include <QDir>

#include <cstdio>

namespace app {

namespace {

void say(FILE* to, const QString& text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}

} // namespace

std::optional<int> runMoveCommand(const QStringList& arguments, const QString& home)
{
    const int to = arguments.indexOf(QStringLiteral("--move-to-server"));
    const int from = arguments.indexOf(QStringLiteral("--move-from-server"));
    if (to < 0 && from < 0)
        return std::nullopt;
    const int at = to >= 0 ? to : from;
    // Both switches together, or a switch with nothing after it, get the usage text: with the
    // switch last, at index 1 of 2 arguments, 1 + 1 >= 2 holds.
    if ((to >= 0 && from >= 0) || at + 1 >= arguments.size()) {
        say(stderr, QStringLiteral("用法：ardenvo --move-to-server \"host=… dbname=… user=…\"，或 ardenvo --move-from-server \"host=… dbname=… user=…\""));
        return 2;
    }
    const QString conninfo = arguments.at(at + 1);
    const QString folder = home.isEmpty() ? programFolder() : home;
    // This must come before dataDirectory(), which resolves its path against the working
    // directory.
    if (!enterHomeFolder(folder)) {
        say(stderr, QStringLiteral("进入程序所在的文件夹 %1 失败。").arg(QDir::toNativeSeparators(folder)));
        return 1;
    }
    const QString dir = dataDirectory();
    try {
        const db::move::Counts counts = to >= 0 ? db::move::toServer(dir, conninfo) : db::move::fromServer(conninfo, dir, db::move::Leaving::Server);
        // The counts per table are summed: tables of 3 and 4 rows are reported as 2 tables, 7
        // rows.
        qint64 rows = 0;
        for (const auto& [table, n] : counts)
            rows += n;
        say(stdout, to >= 0 ? QStringLiteral("数据目录 %1 已移到数据库服务器：%2 个表，共 %3 行。")
                                  .arg(QDir::toNativeSeparators(dir))
                                  .arg(counts.size())
                                  .arg(rows)
                            : QStringLiteral("数据库服务器上的账本已移到数据目录 %1：%2 个表，共 %3 行。")
                                  .arg(QDir::toNativeSeparators(dir))
                                  .arg(counts.size())
                                  .arg(rows));
        return 0;
    } catch (const db::Error& e) {
        say(stderr, e.message());
        if (!e.detail().isEmpty())
            say(stderr, e.detail());
        return 1;
    }
}

} // namespace app

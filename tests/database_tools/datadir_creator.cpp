// Builds a fresh data directory, as the first start does once the administrator is given, and
// says when it begins, so that the test that kills it can kill it in the middle.
//
// Usage: datadir_creator <data directory>

#include "database/password.h"
#include "database/store.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    db::password::setCost(db::password::Cost::Minimal);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    std::fputs("creating\n", stdout);
    std::fflush(stdout);
    try {
        db::Store::create(dir, {QStringLiteral("0001"), QStringLiteral("王经理"), QStringLiteral("secret")});
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

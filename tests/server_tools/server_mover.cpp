// Moves the books one way and says when it begins, so that the test that kills it can kill it in
// the middle.
//
// Usage: server_mover to|from <data directory> <connection>

#include "database/error.h"
#include "database/move.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QString conninfo = QString::fromLocal8Bit(argv[3]);
    std::fputs("moving\n", stdout);
    std::fflush(stdout);
    try {
        if (std::strcmp(argv[1], "to") == 0)
            db::move::toServer(dir, conninfo);
        else
            db::move::fromServer(conninfo, dir);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

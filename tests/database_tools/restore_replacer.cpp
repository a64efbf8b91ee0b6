// Restores a data directory from a backup folder and ends itself right after the given step of
// the replacement, as a kill or a power cut would end it there: nothing is cleaned up.
//
// Usage: restore_replacer <data directory> <backup folder> <step>
// Exits 0 when it stopped at the step, 3 when the restore ended without reaching it.

#include "database/backup.h"
#include "database/store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int stopAt = std::atoi(argv[3]);
    db::restore_steps::after = [stopAt](int step) {
        if (step == stopAt)
            ::_exit(0);
    };
    try {
        auto store = db::Store::open(dir);
        db::RestoreJob job(*store, folder);
        while (!job.finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (auto f = job.failure()) {
            std::fprintf(stderr, "%s\n", f->what());
            return 1;
        }
        job.replace();
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 3;
}

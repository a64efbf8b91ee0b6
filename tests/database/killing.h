#pragma once
// The loop of the crash tests: a child program that saves into a data directory until it is
// killed is started and killed with SIGKILL at a random moment, fifty times; after each kill the
// files must pass SQLite's own integrity check (no functions of ours registered) and the books
// must pass the test's own check.

#include "database/store.h"

#include <QString>

#include <functional>

namespace killing {

// `program` is found beside the test program and started as `program <dir> <round>`.
// Returns how many times the child was still running when it was killed.
int killRepeatedly(const QString& program, const QString& dir, unsigned seed,
                   const std::function<void(db::Store&, int round)>& checkBooks);

} // namespace killing

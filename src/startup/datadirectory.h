#pragma once
// Opening the data directory at start-up: a missing one is built from the first administrator
// the user gives; a damaged one is reported and left exactly as it is.

#include "database/store.h"

#include <functional>
#include <memory>
#include <optional>

namespace app {

using AskFirstOperator = std::function<std::optional<db::FirstOperator>()>;

// The store over the data directory, or nullptr when the program is to end: the user cancelled
// the first start, or the directory failed its checks (a stop box then names the file and what
// is wrong, and nothing is changed).
std::unique_ptr<db::Store> openDataDirectory(const QString& dir, const AskFirstOperator& ask);
// The same for books at any place (see db::Store::openAt): on a server, an empty database gets
// new books from the first administrator the user gives; another program's or another version's
// database is refused with a stop box, and nothing is written to it.
std::unique_ptr<db::Store> openBooks(const QString& where, const AskFirstOperator& ask);

} // namespace app

#pragma once
// Operators for fixtures: rows of tabpurview with a hashed password, a level text and rights.

#include "session/session.h"

#include <QString>

#include <vector>

namespace db {
class Store;
}

namespace testing_support {

// Adds an operator whose listed rights are true and all others false.
void addOperator(db::Store& store, const QString& number, const QString& name, const QString& password,
                 const QString& level, const std::vector<app::Right>& rights = {});

// Every right flag, in field order.
std::vector<app::Right> allRights();

} // namespace testing_support

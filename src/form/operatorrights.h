#pragma once
// The rights levels as the administration screens write them. Level "2" (senior operator) holds
// the four daily-business flags and the thirteen enquiry, report and master-data flags, level "3"
// (ordinary operator) the four daily-business flags, level "4" (custom operator) what its own
// flags say; level "1" is the one system administrator, whom no screen makes or changes.

#include "session/session.h"

#include <QString>

#include <array>
#include <optional>

namespace db {
class Row;
}

namespace form::rights {

using Flags = std::array<bool, app::kRightCount>;

// The flags a level fixes: those of "2" and "3"; nothing for any other level text.
std::optional<Flags> fixedBy(const QString& level);
// The flags a new operator of this level is given: fixedBy(), all false for "4".
std::optional<Flags> forNewOperator(const QString& level);

// The row is the system administrator's (level "1").
bool isAdministrator(const db::Row& operatorRow);

} // namespace form::rights

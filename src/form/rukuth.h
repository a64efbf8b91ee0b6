#pragma once
// The purchase-return screen: goods sent back to a supplier leave the stock.

#include "form/movementscreen.h"

namespace form::rukuth {

inline constexpr const char* kFormName = "rukuth";
const MovementProfile& profile();
MovementScreen* create(db::Store& store, QWidget* mainWindow);

} // namespace form::rukuth

#pragma once
// The sales-return screen: goods a customer brings back return to stock.

#include "form/movementscreen.h"

namespace form::chukuth {

inline constexpr const char* kFormName = "chukuth";
const MovementProfile& profile();
MovementScreen* create(db::Store& store, QWidget* mainWindow);

} // namespace form::chukuth

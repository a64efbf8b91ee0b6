#pragma once
// The stock-out screen: goods sold to a customer leave the stock.

#include "form/movementscreen.h"

namespace form::chukudj {

inline constexpr const char* kFormName = "chukudj";
const MovementProfile& profile();
MovementScreen* create(db::Store& store, QWidget* mainWindow);

} // namespace form::chukudj

#pragma once
// The stock-in screen: goods received from a supplier raise the stock.

#include "form/movementscreen.h"

namespace form::rukudj {

inline constexpr const char* kFormName = "rukudj";
const MovementProfile& profile();
MovementScreen* create(db::Store& store, QWidget* mainWindow);

} // namespace form::rukudj

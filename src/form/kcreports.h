#pragma once
// The stock report: every stock row, or those with a quantity above zero, printed as a stock list.

#include "form/reportscreen.h"

namespace form::kcreports {

inline constexpr const char* kFormName = "kcreports";
const ReportProfile& profile();
ReportScreen* create(db::Store& store, QWidget* mainWindow);

} // namespace form::kcreports

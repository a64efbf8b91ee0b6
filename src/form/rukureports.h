#pragma once
// The stock-in report: the lines of the stock-in register in a date range, printed as stock-in
// vouchers (入库单).

#include "form/reportscreen.h"

namespace form::rukureports {

inline constexpr const char* kFormName = "rukureports";
const ReportProfile& profile();
ReportScreen* create(db::Store& store, QWidget* mainWindow);

} // namespace form::rukureports

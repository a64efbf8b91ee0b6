#pragma once
// The stock-out report: the lines of the stock-out register in a date range, printed as
// stock-out vouchers (出库单).

#include "form/reportscreen.h"

namespace form::chukureports {

inline constexpr const char* kFormName = "chukureports";
const ReportProfile& profile();
ReportScreen* create(db::Store& store, QWidget* mainWindow);

} // namespace form::chukureports

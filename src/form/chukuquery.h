#pragma once
// chukuquery, 出库登记查询: the stock-out register (tabckdj) searched by a column condition, a date
// range or both; a register query.

#include "form/registerquery.h"

namespace form::chukuquery {

inline constexpr const char* kFormName = "chukuquery";
const RegisterQueryProfile& profile();
RegisterQuery* create(db::Store& store, QWidget* mainWindow);

} // namespace form::chukuquery

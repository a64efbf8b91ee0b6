#pragma once
// rukuquery, 入库登记查询: the stock-in register (tabrkdj) searched by a column condition, a date
// range or both; a register query.

#include "form/registerquery.h"

namespace form::rukuquery {

inline constexpr const char* kFormName = "rukuquery";
const RegisterQueryProfile& profile();
RegisterQuery* create(db::Store& store, QWidget* mainWindow);

} // namespace form::rukuquery

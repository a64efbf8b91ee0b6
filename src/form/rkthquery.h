#pragma once
// rkthquery, 入库退货查询: the purchase-return register (tabrkth), searched as the stock-in query
// searches its register; a register query.

#include "form/registerquery.h"

namespace form::rkthquery {

inline constexpr const char* kFormName = "rkthquery";
const RegisterQueryProfile& profile();
RegisterQuery* create(db::Store& store, QWidget* mainWindow);

} // namespace form::rkthquery

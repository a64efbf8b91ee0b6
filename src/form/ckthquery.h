#pragma once
// ckthquery, 出库退货查询: the sales-return register (tabckth), searched as the stock-out query
// searches its register; a register query.

#include "form/registerquery.h"

namespace form::ckthquery {

inline constexpr const char* kFormName = "ckthquery";
const RegisterQueryProfile& profile();
RegisterQuery* create(db::Store& store, QWidget* mainWindow);

} // namespace form::ckthquery

#pragma once
// ygmanage: the employees (tabyginfo), a record screen.

#include "form/recordscreen.h"

namespace form {

class YgManage : public RecordScreen {
public:
    YgManage(db::Store& store, QWidget* mainWindow);
    static RecordProfile profile();
};

} // namespace form

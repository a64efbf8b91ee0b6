#pragma once
// spmanage: the goods catalogue (tabspinfo), a record screen.

#include "form/recordscreen.h"

namespace form {

class SpManage : public RecordScreen {
public:
    SpManage(db::Store& store, QWidget* mainWindow);
    static RecordProfile profile();
};

} // namespace form

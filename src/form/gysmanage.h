#pragma once
// gysmanage: the suppliers (tabgys), a record screen.

#include "form/recordscreen.h"

namespace form {

class GysManage : public RecordScreen {
public:
    GysManage(db::Store& store, QWidget* mainWindow);
    static RecordProfile profile();
};

} // namespace form

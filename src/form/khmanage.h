#pragma once
// khmanage: the customers (tabkh), a record screen.

#include "form/recordscreen.h"

namespace form {

class KhManage : public RecordScreen {
public:
    KhManage(db::Store& store, QWidget* mainWindow);
    static RecordProfile profile();
};

// The fourteen boxes of a business partner, customer or supplier.
std::vector<RecordProfile::Box> partnerBoxes(std::string_view code, std::string_view fullName);

} // namespace form

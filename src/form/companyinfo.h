#pragma once
// 设置本单位信息: the business's own details, the one row of tabbdwdy. Every box is always open;
// "保存" rewrites the row after a question, "取消" shows the stored values again, "退出" closes.

#include "form/screen.h"

#include <vector>

class QLineEdit;
class QPushButton;

namespace form {

class CompanyInfo : public Screen {
    Q_OBJECT
public:
    CompanyInfo(db::Store& store, QWidget* mainWindow);

private:
    void load();
    void save();
    void cancel();

    std::vector<QLineEdit*> boxes_; // in the order of the table's fields
    QPushButton *save_, *cancel_, *exit_;
};

} // namespace form

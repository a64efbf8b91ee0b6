#pragma once
// A password box: one "*" for each character typed, whatever the desktop's style would use.

#include <QLineEdit>

namespace widgets {

class PasswordEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordEdit(QWidget* parent = nullptr);
};

} // namespace widgets

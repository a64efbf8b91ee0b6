#pragma once
// The rights assignment screen `fpurview` ("权限管理"): an operator's rights level and, for a
// custom operator (level "4"), the twenty-one right flags, one check box each. Levels "2" and "3"
// carry fixed flags, written whenever such a level is saved; the system administrator (level "1")
// is neither made nor changed here. New rights take effect at the operator's next login.

#include "database/cursor.h"
#include "form/screen.h"

#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace widgets {
class TableComboBox;
}

namespace form {

class FPurview : public Screen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("fpurview");

    FPurview(db::Store& store, QWidget* mainWindow);

    widgets::TableComboBox* nameList() const { return names_; }
    QLineEdit* levelBox() const { return level_; }
    // In the field order of tabpurview (出库登记 ... 数据恢复).
    const std::vector<QCheckBox*>& flagBoxes() const { return flags_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* exitButton() const { return exit_; }
    QPushButton* revertButton() const { return revert_; }
    bool flagsEnabled() const { return flagsEnabled_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void choose(const db::Row& row);
    void levelEdited(const QString& text);
    void edited();
    void save();
    void revert();

    // The operator's level and flags in the boxes.
    void showRow(const db::Row& row);
    // As the window opens: every box ticked, nothing chosen.
    void showNothing();
    void setFlagsEnabled(bool on);

    db::Cursor cursor_; // the current operator, in name order
    widgets::TableComboBox* names_ = nullptr;
    QLineEdit* level_ = nullptr;
    std::vector<QCheckBox*> flags_;
    QPushButton* save_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* revert_ = nullptr;
    bool flagsEnabled_ = false;
};

} // namespace form

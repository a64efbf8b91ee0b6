#pragma once
// kcpandian, 库存盘点: the stock list. It opens on every stock row in product-code order; "盘点"
// lists only the products with a quantity above zero. Nothing is computed or written.

#include "database/resultset.h"
#include "form/screen.h"

class QPushButton;

namespace widgets {
class Grid;
}

namespace form {

class KcPandian : public Screen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("kcpandian");
    KcPandian(db::Store& store, QWidget* mainWindow);
    QSize sizeHint() const override;

private:
    // Shows the stock rows that meet the condition, in product-code order.
    void list(const db::Condition& where);
    void take();

    db::ResultSet result_;
    widgets::Grid* grid_ = nullptr;
    QPushButton* take_ = nullptr;
    QPushButton* exit_ = nullptr;
};

} // namespace form

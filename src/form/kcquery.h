#pragma once
// kcquery, 库存查询: the stock table searched by one column and one comparison. The list page
// shows the stock table until the first search and the latest result after each; the detail page
// shows the stock table's current row, which the navigation buttons move through the stock table
// itself: in stored order until a search finds rows, in product-code order from then on, starting
// at the first product found.

#include "database/resultset.h"
#include "form/querynav.h"
#include "form/screen.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace widgets {
class Grid;
}

namespace form {

class DetailBoxes;

class KcQuery : public Screen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("kcquery");
    KcQuery(db::Store& store, QWidget* mainWindow);

    bool noResult() const { return nav_->noResult(); }
    QSize sizeHint() const override;

private:
    void build();
    void search();
    void exit();
    void showCurrent();

    TableSelection stock_;
    db::ResultSet result_;
    QueryNavigation* nav_ = nullptr;
    QComboBox* column_ = nullptr;
    QComboBox* operator_ = nullptr;
    QLineEdit* text_ = nullptr;
    QPushButton* search_ = nullptr;
    QTabWidget* pages_ = nullptr;
    DetailBoxes* boxes_ = nullptr;
    widgets::Grid* grid_ = nullptr;
    QPushButton* exit_ = nullptr;
};

} // namespace form

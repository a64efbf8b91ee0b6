#pragma once
// labelprint: labels with barcodes for goods and storage locations ("商品标签打印"), a screen of
// our own. The user picks goods as the goods screen searches them (any column, any operator, the
// same comparison rules), or by a range of product codes, or by a range of storage locations;
// chooses a label layout (a sheet of A4 labels or a roll label printer's label, for goods or for
// locations), what a product label's barcode carries (the product code or the part number), and
// how many labels each product gets (a number, or one for each unit in stock); and previews or
// prints them through the report renderer. Nothing is written to any table.
//
// Controls (object names): labelLayout; byCondition, searchColumn, searchOperator, searchText;
// byCodes, codeFrom, codeTo; byLocations, locationFrom, locationTo; cquery 查询; barcodeField;
// copiesEach, copies, copiesByStock; Grid1 the goods selected; selectedCount; cpreview 打印预览;
// cprint 打印; cexit 退出.

#include "database/condition.h"
#include "database/resultset.h"
#include "form/screen.h"

#include <QString>

#include <memory>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace report {
class Document;
}

namespace widgets {
class Grid;
}

namespace form {

class LabelPrint : public Screen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("labelprint");

    LabelPrint(db::Store& store, QWidget* mainWindow);

    // The goods the last 查询 found.
    const db::ResultSet& result() const { return result_; }
    // The chosen layout over the selection as the controls stand, or nullptr after a box saying
    // why there is nothing to print.
    std::shared_ptr<report::Document> document();

    // The layout files offered, in the order of the list.
    const std::vector<QString>& layouts() const { return layoutNames_; }

    QSize sizeHint() const override;

private:
    void build();
    void query();
    void preview();
    void print();
    void layoutChosen();
    void selectionChosen();
    bool distinctLayout() const;
    void showCount();

    std::vector<QString> layoutNames_;
    std::vector<int> layoutDistinct_; // each layout's distinct field, -1 for product labels
    db::ResultSet result_;
    db::Condition where_;            // the condition of the last 查询
    std::string_view order_;         // and its order

    QComboBox* layout_ = nullptr;
    QRadioButton* byCondition_ = nullptr;
    QComboBox* column_ = nullptr;
    QComboBox* operator_ = nullptr;
    QLineEdit* text_ = nullptr;
    QRadioButton* byCodes_ = nullptr;
    QLineEdit* codeFrom_ = nullptr;
    QLineEdit* codeTo_ = nullptr;
    QRadioButton* byLocations_ = nullptr;
    QLineEdit* locationFrom_ = nullptr;
    QLineEdit* locationTo_ = nullptr;
    QPushButton* query_ = nullptr;
    QComboBox* barcode_ = nullptr;
    QRadioButton* copiesEach_ = nullptr;
    QSpinBox* copies_ = nullptr;
    QRadioButton* copiesByStock_ = nullptr;
    widgets::Grid* grid_ = nullptr;
    QLabel* count_ = nullptr;
    QTimer* countLater_ = nullptr; // looks again for the count of a selection still gathered
    QPushButton* preview_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* exit_ = nullptr;
};

} // namespace form

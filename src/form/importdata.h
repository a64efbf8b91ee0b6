#pragma once
// The import window ("导入数据"): goods, customers, suppliers or employees from a CSV or XLSX file.
//
// The user picks the table (only those whose screens the operator may open are offered), the
// file and, in a workbook, the sheet; the window reads it and proposes which column fills which
// field, from the names in the first row. "预览" runs the dry run and lists every row of the file
// with what the import would do with it: add, change (with each change, old and new), leave, or
// refuse and why. Nothing is written before "确认导入" and its question; then every addition and
// change is written in one transaction. Reading, the dry run and the write show a progress box
// whose "取消" stops them; a stopped write writes nothing.

#include "database/importer.h"
#include "form/screen.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTableWidget;

namespace form {

class ImportData : public Screen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("importdata");

    // `tables`: the tables the operator may import into, in the order offered.
    ImportData(db::Store& store, QWidget* mainWindow, std::vector<std::string_view> tables);
    ~ImportData() override;

    QComboBox* targetList() const { return target_; }
    QLineEdit* pathBox() const { return path_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* readButton() const { return read_; }
    QComboBox* sheetList() const { return sheet_; }
    QTableWidget* mappingTable() const { return mapping_; }
    // The column list of one field in the mapping table.
    QComboBox* columnList(std::string_view field) const;
    QComboBox* longTextList() const { return longText_; }
    QCheckBox* drawCodesBox() const { return drawCodes_; }
    QPushButton* previewButton() const { return preview_; }
    QComboBox* filterList() const { return filter_; }
    QTableView* resultView() const { return result_; }
    QLabel* fileLabel() const { return fileInfo_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* closeButton() const { return close_; }

    QSize sizeHint() const override;

private:
    class ResultModel;

    const db::import::Target& target() const;
    void chooseFile();
    void readFile();
    void readSheet(int index);
    void targetChanged();
    void fillMapping();
    void planOutdated();
    // The sheet read is of the file the path box names (and not of one named before it).
    bool pathIsRead() const;
    void runPreview();
    void confirmImport();
    db::import::Mapping currentMapping() const;
    db::import::Options currentOptions() const;

    std::vector<const db::import::Target*> targets_;
    QString readPath_; // the file the sheet was read from
    std::optional<db::spreadsheet::Sheet> sheetData_;
    std::optional<db::import::Plan> plan_;
    bool filling_ = false; // the mapping is being filled in: its changes are the window's own

    QComboBox* target_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* read_ = nullptr;
    QComboBox* sheet_ = nullptr;
    QLabel* fileInfo_ = nullptr;
    QTableWidget* mapping_ = nullptr;
    QComboBox* longText_ = nullptr;
    QCheckBox* drawCodes_ = nullptr;
    QPushButton* preview_ = nullptr;
    QComboBox* filter_ = nullptr;
    QTableView* result_ = nullptr;
    ResultModel* model_ = nullptr;
    QSortFilterProxyModel* filtered_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace form

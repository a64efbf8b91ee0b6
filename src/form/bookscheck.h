#pragma once
// The books check window ("账目核对"): "开始核对" runs the check of the data directory on a thread
// of its own (database/bookscheck.h) with a progress bar and "取消"; the report lists each check
// with what it examined and its result, and under it every fault found. "导出..." saves the report
// as a CSV file. The check writes nothing.

#include "form/screen.h"

#include <QTimer>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace db::books {
class Job;
struct Report;
}

namespace form {

class BooksCheck : public Screen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("bookscheck");

    BooksCheck(db::Store& store, QWidget* mainWindow);
    ~BooksCheck() override;

    QPushButton* startButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* closeButton() const { return close_; }
    QProgressBar* progressBar() const { return bar_; }
    QTreeWidget* reportTree() const { return tree_; }
    QLabel* summaryLabel() const { return summary_; }
    bool checking() const { return job_ != nullptr; }

    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void start();
    void cancel();
    void tick();
    void showReport(const db::books::Report& r);
    void chooseExport();
    void exportTo(const QString& path);

    std::unique_ptr<db::books::Job> job_;
    std::unique_ptr<db::books::Report> report_;
    QTimer timer_;
    QLabel* summary_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPushButton *start_, *cancel_, *export_, *close_;
};

} // namespace form

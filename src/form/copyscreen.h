#pragma once
// The pattern of the backup and restore screens: a folder typed in a path box (at first `bak`
// under the working directory), a start button, a cancel button, and a progress bar that runs in
// steps of one every 100 milliseconds, never ahead of the copy, up to its end and then the success
// message. The copy itself runs on a thread of the store's (database/backup.h), so that the
// window stays responsive; a failure is a box with the screen's failure title.

#include "database/error.h"
#include "form/screen.h"

#include <QTimer>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace db {
class CopyJob;
}

namespace form {

struct CopyProfile {
    QString caption;      // of the window
    QString before;       // the text before the path box
    QString after;        // the text after it (may be empty)
    QString start;        // the start button
    QString failureTitle; // of every failure box
};

class CopyScreen : public Screen {
    Q_OBJECT
public:
    CopyScreen(db::Store& store, QWidget* mainWindow, CopyProfile profile);
    ~CopyScreen() override;

    QLineEdit* pathBox() const { return path_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progressBar() const { return bar_; }
    QTimer& timer() { return timer_; }
    // Whether a copy is running (before its success or failure).
    bool copying() const { return job_ != nullptr; }

    // The folder `bak` under the working directory, ending with a path separator.
    static QString defaultPath();

protected:
    // Starts the copy into or from `folder`; throws db::Error for a refusal told at once. Nothing
    // (no copy started, no message) when the user decided against it.
    virtual std::unique_ptr<db::CopyJob> begin(const QString& folder) = 0;
    // Once the copy is done, before the success message (throws db::Error).
    virtual void afterCopy(db::CopyJob& job) {}
    // The copy has ended, whichever way.
    virtual void ended() {}
    virtual QString successText(const QString& pathText) const = 0;
    // The box a failure is told in: a warning, as the missing folder is.
    virtual void showFailure(const db::Error& e);

    const CopyProfile& profile() const { return profile_; }
    void closeEvent(QCloseEvent* e) override;

private:
    void startCopy();
    void tick();
    void fail(const db::Error& e);
    void stopJob();

    CopyProfile profile_;
    QLineEdit* path_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTimer timer_;
    std::unique_ptr<db::CopyJob> job_;
    bool copied_ = false;
    QString pathText_;
};

} // namespace form

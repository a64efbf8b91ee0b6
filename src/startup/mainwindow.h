#pragma once
// The main window: maximised, captioned with the product title and the publisher's address,
// with the desktop cover as its ground and the main menu on its bar. Screens open as modeless
// windows over it. Closing it ends the program through `myquit`.

#include <QMainWindow>
#include <QTimer>

namespace db {
class Store;
}

namespace app {

inline const QString kProductTitle = QStringLiteral("Ardenvo");
inline const QString kPublisherAddress = QStringLiteral("www.ardenvo.example");
// The caption of the main window.
QString mainCaption();

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(db::Store& store);
    ~MainWindow() override;

    db::Store& store() const { return store_; }

    // Opens a new instance of the screen with this form name, beside those already open;
    // nullptr for a screen that is not built, and while a restore replaces the data files.
    QWidget* openScreen(const QString& formName);

    // Ends the program: every request to end comes here.
    void quit();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Around a restore: every other screen closed first, none opened until it ends.
    void installRestoreHooks();

    db::Store& store_;
    QTimer idleCheckpoint_;
    bool restoring_ = false;
};

} // namespace app

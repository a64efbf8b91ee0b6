#pragma once
// The start-up program `main`: from launch to the event loop and back out.

#include "startup/datadirectory.h"
#include "startup/splash.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace db {
class Store;
}

namespace app {

class MainWindow;

class Program {
public:
    struct Options {
        QString home;                          // the home folder; empty: the program's folder
        int splashMs = Splash::kShowMs;        // how long the splash stays without a key
        AskFirstOperator askFirstOperator;     // empty: the first-start dialog
    };

    Program();
    explicit Program(Options options);
    ~Program();

    // The start-up steps up to the event loop. False when the program is to end at once: the
    // first start was cancelled or the data directory failed its checks.
    bool start();
    // The event loop, until a request to end; then the program's windows and the store go.
    int run();

    MainWindow* mainWindow() const { return main_.get(); }
    Splash* splash() const { return splash_; }
    db::Store* store() const { return store_.get(); }

private:
    void openLogin();

    Options options_;
    std::unique_ptr<db::Store> store_;
    std::unique_ptr<MainWindow> main_;
    QPointer<Splash> splash_;
};

} // namespace app

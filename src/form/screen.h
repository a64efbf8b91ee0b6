#pragma once
// What every screen opened from the menu is: a modeless window of its own over the main window,
// deleted when it closes. Several may be open at once; screens never call one another.

#include <QWidget>

namespace db {
class Store;
}

namespace form {

class Screen : public QWidget {
    Q_OBJECT
public:
    enum class Frame {
        CloseOnly,      // caption and close box, no minimise or maximise button
        MinMaxClose,    // with minimise and maximise buttons
    };
    Screen(db::Store& store, QWidget* mainWindow, const QString& caption, Frame frame = Frame::CloseOnly);

    db::Store& store() const { return store_; }

    // Places the window in the middle of the main window's screen.
    void centre();

private:
    db::Store& store_;
};

} // namespace form

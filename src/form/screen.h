#pragma once
// What every screen opened from the menu is: a modeless window of its own over the main window,
// deleted when it closes. Several may be open at once; screens never call one another.
// F1 in a screen asks for the help browser on the screen's topic: the screen only announces it
// (helpRequested), and whoever opened the screen opens the browser.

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

    // Opens the window at its own size in the middle of the main window's ground: the part of
    // the main window below its menu bar, on the desktop's working area (the working area
    // itself without a main window on show). The window never covers the menu bar: where the
    // ground is smaller than the window, the window is made smaller, down to its minimum size,
    // and its top edge stays on the ground.
    void centre();

    // The form name the screen was opened under ("chukudj"); empty for a screen made directly.
    const QString& formName() const { return formName_; }
    void setFormName(const QString& name) { formName_ = name; }

signals:
    // F1 was pressed in the screen: the help browser is wanted on the topic of this form.
    void helpRequested(const QString& formName);

protected:
    // What F1 does; a screen that is itself help may answer it in place.
    virtual void helpKey();

private:
    // Where centre() places the window: the main window's ground, in desktop coordinates.
    QRect ground() const;

    db::Store& store_;
    QString formName_;
};

} // namespace form

#pragma once
// The desktop cover `ncover`: fills the whole working area of the main window with the desktop
// picture and lies behind every screen. It cannot be zoomed or moved; it is simply the main
// window's ground.

#include <QPixmap>
#include <QWidget>

namespace app {

class DesktopCover : public QWidget {
    Q_OBJECT
public:
    explicit DesktopCover(QWidget* parent = nullptr);
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPixmap picture_;
    QPixmap scaled_; // the picture fitted to the present size, made once per size
};

} // namespace app

#pragma once
// The splash form `main`: "欢迎使用Ardenvo" with the picture welcome.jpg, centred on the screen.
// On the first key pressed in it, or when its timer first fires, whichever comes first, it
// closes and hands over to the login; the hand-over happens once.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace app {

class Splash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 5000;

    // Shown over the main window, which may not be shown yet.
    explicit Splash(QWidget* mainWindow, int showMs = kShowMs);

    bool timerActive() const { return timer_.isActive(); }
    int interval() const { return timer_.interval(); }

signals:
    // The splash has given way: the login opens now.
    void passed();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void pass();

    QTimer timer_;
    QPixmap picture_;
    bool passed_ = false;
};

} // namespace app

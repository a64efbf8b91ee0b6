#pragma once
// 关于Ardenvo: the About box. The picture about.jpg as its background, the product title with two
// blanks between its letters, the version, and "确定", which closes it.

#include "form/screen.h"

#include <QPixmap>

class QLabel;
class QPushButton;

namespace form {

class About : public Screen {
    Q_OBJECT
public:
    static inline const QString kFormName = QStringLiteral("about");
    static inline const QString kProductTitle = QStringLiteral("Ardenvo");
    static inline const QString kVersionLabel = QStringLiteral("版本号：v3.0");

    About(db::Store& store, QWidget* mainWindow);

    // "A  r  d  e  n  v  o": two blanks between successive characters.
    static QString spacedTitle(const QString& title);

    QLabel* titleLabel() const { return title_; }
    QLabel* versionLabel() const { return version_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap background_;
    QLabel* title_ = nullptr;
    QLabel* version_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace form

#pragma once
// A box for quantities, prices and amounts: at most six digits before the point and two after
// ("999999.99"); anything else is refused as it is typed, with the bell.

#include "database/value.h"

#include <QLineEdit>

namespace widgets {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr);

    db::Fixed2 value() const;
    void setValue(db::Fixed2 v);

    // Whether a text is one the box accepts (for tests and pasted text).
    static bool acceptable(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
};

} // namespace widgets

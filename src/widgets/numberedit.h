#pragma once
// A box for quantities, prices and amounts: at most six digits before the point and two after
// ("999999.99"); anything else is refused as it is typed, with the bell.

#include "database/value.h"

#include <QLineEdit>

#include <optional>

namespace widgets {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    // The largest number the mask shows; the box has no sign, so the smallest is 0.
    static constexpr db::Fixed2 kMax = db::Fixed2::maskMax();

    explicit NumberEdit(QWidget* parent = nullptr);

    // The number typed or shown; while the box holds a value it could not show (below), that
    // value exactly, never a cut one or 0 in its place.
    db::Fixed2 value() const;
    // Shows v and returns true when the mask can show it (0 to kMax). Otherwise returns false
    // and shows nothing of it: the box stays empty with the note "超出范围" and holds v unseen,
    // until a value is set or the user types. Whoever sets a computed value (an amount) and
    // cannot have it unseen refuses it on false.
    bool setValue(db::Fixed2 v);
    // The last setValue could not show its value and nothing has been typed since.
    bool holdsUnshownValue() const { return unshown_.has_value(); }

    // Whether a text is one the box accepts (for tests and pasted text).
    static bool acceptable(const QString& text);
    // Whether the box can show a value.
    static bool fits(db::Fixed2 v) { return v.fitsMask(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    std::optional<db::Fixed2> unshown_;
};

} // namespace widgets

#pragma once
// Typing into widgets as a user would, Chinese characters included (QTest::keyClicks takes only
// ASCII; a character from an input method arrives as a key event that carries its text).

#include <QString>

class QWidget;

namespace testing_support {

void typeText(QWidget* w, const QString& text);

} // namespace testing_support

/*
 * Sends a press and a release for each UTF-16 unit of the text: ASCII as ordinary key clicks, the
 * rest as an unknown key carrying the character as its text.
 */
#include "support/keys.h"

#include <QTest>

namespace testing_support {

void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

} // namespace testing_support

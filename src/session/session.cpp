/*
 * Keeps the run's login values and their change signal as function-local statics, and reads levels
 * from text.
 */
#include "session/session.h"

namespace app {

LoginValues& login()
{
    static LoginValues v;
    return v;
}

void resetLogin()
{
    login() = LoginValues();
    announceLogin();
}

LoginSignals& loginSignals()
{
    static LoginSignals* s = new LoginSignals();
    return *s;
}

void announceLogin()
{
    emit loginSignals().changed();
}

int levelFromText(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    int n = 0;
    // isDigit also accepts other scripts' digits, for which subtracting '0' would give nonsense.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        n = n * 10 + (t[i].unicode() - u'0');
        // Stopping here keeps n below 10000010, so int cannot overflow.
        if (n > 1000000)
            break;
        ++i;
    }
    return n;
}

} // namespace app

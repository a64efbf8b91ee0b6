#pragma once
// The login-wide values: the operator's rights level `purview`, the twenty-one right flags and
// the failure counter `cn`. Only the login writes the level and the flags; only the menu reads them.

#include <QObject>
#include <QString>

#include <array>
#include <string_view>

namespace app {

// The right flags, in the field order of tabpurview (出库登记 ... 数据恢复).
enum class Right {
    pckdj, prkdj, pckth, prkth, pkccx, pkcpd, pckcx, prkcx, pckthcx, prkthcx, pckbb,
    prkbb, pkcbb, pspinfo, pyginfo, pkhinfo, pgysinfo, pczygl, pqxgl, psjbf, psjhf
};
inline constexpr int kRightCount = 21;

struct LoginValues {
    int purview = 5; // 5: nobody has logged in
    std::array<bool, kRightCount> flags{};
    int cn = 0;

    bool flag(Right r) const { return flags[size_t(r)]; }
    void setFlag(Right r, bool v) { flags[size_t(r)] = v; }
};

// The values of this run.
LoginValues& login();
// Back to the start-up values (level 5, every flag false, counter 0).
void resetLogin();

// Tells the menu that the login has loaded new values, so that the groups follow them at once
// rather than at the next time a group is opened.
class LoginSignals : public QObject {
    Q_OBJECT
signals:
    void changed();
};
LoginSignals& loginSignals();
void announceLogin();

// The level a stored 权限级别 text gives: blanks removed, read as a number; a text that does not
// begin with a digit gives 0.
int levelFromText(const QString& text);

} // namespace app

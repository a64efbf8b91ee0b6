#include "startup/datadirectory.h"

#include "database/move.h"
#include "widgets/msgbox.h"

namespace app {

namespace {
const QString kTitle = QStringLiteral("系统启动");

void report(const db::Error& e, bool server = false)
{
    // A server that cannot be reached or refuses the desk says why in its own words (a database
    // of that name missing, the user unknown, no route to the machine): what the shop's
    // administrator needs to mend it.
    const QString why = server && e.kind() == db::Error::Kind::Io && !e.detail().isEmpty()
                            ? QStringLiteral("\n\n服务器的答复：%1").arg(e.detail())
                            : QString();
    msgbox::stop(nullptr, kTitle, e.message() + why + QStringLiteral("\n\n程序无法继续运行，即将退出。"));
}
} // namespace

std::unique_ptr<db::Store> openDataDirectory(const QString& dir, const AskFirstOperator& ask)
{
    try {
        if (!db::Store::exists(dir)) {
            const std::optional<db::FirstOperator> admin = ask();
            if (!admin)
                return nullptr;
            db::Store::create(dir, *admin);
        }
        return db::Store::open(dir);
    } catch (const db::Error& e) {
        report(e);
        return nullptr;
    }
}

std::unique_ptr<db::Store> openBooks(const QString& where, const AskFirstOperator& ask)
{
    if (!db::Store::namesServer(where))
        return openDataDirectory(where, ask);
    try {
        try {
            return db::Store::openServer(where);
        } catch (const db::Error& e) {
            if (e.kind() != db::Error::Kind::Missing)
                throw;
        }
        // An empty database: the first start of the shop's books there.
        const std::optional<db::FirstOperator> admin = ask();
        if (!admin)
            return nullptr;
        try {
            db::move::createOnServer(where, admin->number, admin->name, admin->password);
        } catch (const db::Error& e) {
            // Another desk's first start made them meanwhile: they are the books, and the
            // administrator given here is not among their operators.
            if (e.kind() != db::Error::Kind::Exists)
                throw;
            msgbox::warning(nullptr, kTitle,
                            QStringLiteral("另一处的本程序已先在服务器上建立了账本，刚才输入的管理员“%1”没有建立。请用那里建立的操作员登录。")
                                .arg(admin->name));
        }
        return db::Store::openServer(where);
    } catch (const db::Error& e) {
        report(e, true);
        return nullptr;
    }
}

} // namespace app

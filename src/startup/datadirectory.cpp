#include "startup/datadirectory.h"

#include "widgets/msgbox.h"

namespace app {

namespace {
const QString kTitle = QStringLiteral("系统启动");

void report(const db::Error& e)
{
    msgbox::stop(nullptr, kTitle, e.message() + QStringLiteral("\n\n程序无法继续运行，即将退出。"));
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

} // namespace app

/*
 * Writes operator rows straight into the store for tests that need someone to log in. The password
 * is hashed on the way in, so a test keeps the plain text it passed for the login.
 */
#include "support/operators.h"

#include "database/password.h"
#include "database/schema.h"
#include "database/store.h"

namespace testing_support {

void addOperator(db::Store& store, const QString& number, const QString& name, const QString& password,
                 const QString& level, const std::vector<app::Right>& rights)
{
    std::vector<std::pair<std::string_view, db::Value>> values = {
        {"操作员编号", number}, {"操作员姓名", name}, {"密码", db::password::hash(password)}, {"权限级别", level}};
    // The right's number is the index into rightFields(), so the enum and that list must keep the
    // same order.
    for (app::Right r : rights)
        values.emplace_back(db::schema::rightFields()[size_t(r)], true);
    store.insertNamed(db::tables::purview, values);
}

std::vector<app::Right> allRights()
{
    std::vector<app::Right> out;
    for (int i = 0; i < app::kRightCount; ++i)
        out.push_back(app::Right(i));
    return out;
}

} // namespace testing_support

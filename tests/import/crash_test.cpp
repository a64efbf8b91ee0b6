// A confirmed import is all or nothing: a process importing a catalogue again and again is killed
// at random moments; every time, the files pass the engine's own check and the catalogue holds
// either no product or every product of one and the same import.

#include "database/importer.h"
#include "database/store.h"
#include "database/killing.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <set>

using testing_support::TempData;

namespace {

TEST(ImportCrash, AKilledImportLeavesAllOfOneImportOrNone)
{
    TempData d;
    SKIP_ON_SERVER(d); // its child reads the files it imports beside the data directory
    const QString dir = d.dir();
    d.close();
    int whole = 0;
    const int killed = killing::killRepeatedly("import_runner", dir, 20261222, [&](db::Store& s, int round) {
        SCOPED_TRACE("after kill " + std::to_string(round));
        const std::vector<db::Row> rows = s.rows(db::tables::spinfo);
        std::set<QString> generations;
        for (const db::Row& r : rows)
            generations.insert(r.text("货位"));
        if (rows.empty())
            return;
        EXPECT_EQ(rows.size(), 3000u);
        EXPECT_EQ(generations.size(), 1u) << "a torn import";
        ++whole;
    });
    EXPECT_EQ(killed, 50);
    EXPECT_GT(whole, 40); // the imports got done between the kills
    auto s = db::Store::open(dir);
    // Later imports changed what the first one added.
    const auto first = s->findFirst(db::tables::spinfo, db::Condition::exact("产品编号", QStringLiteral("SP00001")));
    ASSERT_TRUE(first);
    EXPECT_GT(first->text("货位").mid(1).toInt(), 5);
}

} // namespace

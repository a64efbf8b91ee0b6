// Two running copies on one data directory: readers see committed data, a writer waits for
// another writer, and a lock that cannot be had reaches the caller as an error, changing nothing.

#include "database/store.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <thread>

using testing_support::TempData;

namespace {

TEST(TwoCopies, ReadersSeeOnlyCommittedData)
{
    TempData d;
    auto other = d.openAnother();
    {
        db::Transaction tx(d.store());
        d.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}});
        EXPECT_EQ(other->count(db::tables::kh), 0);
        tx.commit();
    }
    EXPECT_EQ(other->count(db::tables::kh), 1);
}

TEST(TwoCopies, ATransactionLeftUncommittedWritesNothing)
{
    TempData d;
    {
        db::Transaction tx(d.store());
        d.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}});
        d.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00002")}});
    }
    EXPECT_EQ(d.store().count(db::tables::kh), 0);
}

TEST(TwoCopies, AWriterWaitsForTheOtherWriter)
{
    TempData d;
    std::atomic<bool> holding{false};
    std::thread first([&] {
        auto mine = d.openAnother();
        db::Transaction tx(*mine);
        mine->insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}});
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tx.commit();
    });
    while (!holding)
        std::this_thread::yield();
    // Waits for the other copy's commit instead of failing.
    EXPECT_NO_THROW(d.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00002")}}));
    first.join();
    EXPECT_EQ(d.store().count(db::tables::kh), 2);
}

TEST(TwoCopies, ALockThatCannotBeHadIsAnErrorAndChangesNothing)
{
    TempData d;
    auto other = d.openAnother();
    other->setLockWait(100);
    db::Transaction holder(d.store());
    d.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}});
    try {
        db::Transaction tx(*other);
        other->insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00009")}});
        tx.commit();
        FAIL() << "wrote while another copy held the lock";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::Error::Kind::Busy);
        EXPECT_FALSE(e.message().isEmpty());
    }
    holder.commit();
    EXPECT_EQ(other->count(db::tables::kh), 1);
    // Once the lock is free the same write goes through.
    EXPECT_NO_THROW(other->insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00009")}}));
}

} // namespace

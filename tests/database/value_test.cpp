// Exact two-decimal numbers and the text and date forms the store writes.

#include "database/value.h"

#include <gtest/gtest.h>

using db::Fixed2;

TEST(Fixed2, ParsesWhatTheNumberBoxesTake)
{
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases = {
        {"0", 0}, {"", 0}, {"  12 ", 1200}, {"12.5", 1250}, {"12.05", 1205}, {".25", 25}, {"999999.99", 99999999},
        {"-3.5", -350}, {"+7", 700}, {"1.234", std::nullopt}, {"1,000", std::nullopt}, {"abc", std::nullopt},
        {"-", std::nullopt}, {".", std::nullopt}, {"1e3", std::nullopt}, {"12.", 1200},
    };
    for (auto& [text, cents] : cases) {
        SCOPED_TRACE(text);
        auto v = Fixed2::parse(QString::fromLatin1(text));
        ASSERT_EQ(v.has_value(), cents.has_value());
        if (v) {
            EXPECT_EQ(v->cents(), *cents);
        }
    }
}

TEST(Fixed2, FormatsWithTwoDecimals)
{
    EXPECT_EQ(Fixed2::fromCents(0).toString(), "0.00");
    EXPECT_EQ(Fixed2::fromCents(5).toString(), "0.05");
    EXPECT_EQ(Fixed2::fromCents(-250).toString(), "-2.50");
    EXPECT_EQ(Fixed2::fromCents(123456789).toDisplayString(), "1,234,567.89");
    EXPECT_EQ(Fixed2::fromCents(-100000).toDisplayString(), "-1,000.00");
}

TEST(Fixed2, ProductsRoundHalfAwayFromZero)
{
    auto f = [](const char* s) { return *Fixed2::parse(QString::fromLatin1(s)); };
    EXPECT_EQ(f("5.00").times(f("3")), f("15.00"));
    EXPECT_EQ(f("0.05").times(f("0.5")), f("0.03"));   // 0.025 -> 0.03
    EXPECT_EQ(f("0.05").times(f("-0.5")), f("-0.03")); // -0.025 -> -0.03
    EXPECT_EQ(f("0.01").times(f("0.49")), f("0.00"));  // 0.0049 -> 0.00
    EXPECT_EQ(f("1.15").times(f("1.15")), f("1.32"));  // 1.3225 -> 1.32
    EXPECT_EQ(f("-2").times(f("8.00")), f("-16.00"));
    EXPECT_EQ(f("999999.99").times(f("999999.99")).cents(), 99999998000000LL); // 999999980000.0001 -> ...00
}

TEST(TextStorage, CutToWidthWithoutTrailingBlanks)
{
    using db::text::forStorage;
    EXPECT_EQ(forStorage("SP00001", 10), "SP00001");
    EXPECT_EQ(forStorage("ABCDEFGHIJKL", 10), "ABCDEFGHIJ");
    EXPECT_EQ(forStorage("A    B", 3), "A");
    EXPECT_EQ(forStorage("汽车配件有限公司", 4), "汽车配件");
    // A character outside the basic plane counts as one and is never split.
    EXPECT_EQ(forStorage(QString::fromUtf8("𠀀𠀁𠀂"), 2), QString::fromUtf8("𠀀𠀁"));
    EXPECT_EQ(db::text::length(QString::fromUtf8("𠀀a")), 2);
}

TEST(DateStorage, RoundTripsAndTheEmptyDate)
{
    EXPECT_EQ(db::date::toStorage(QDate(2003, 7, 17)), "2003-07-17");
    EXPECT_EQ(db::date::toStorage(QDate()), "");
    EXPECT_EQ(db::date::toStorage(QDate(1999, 12, 31)), "1999-12-31");
    EXPECT_EQ(db::date::toStorage(QDate(987, 1, 2)), "0987-01-02");
    EXPECT_EQ(db::date::fromStorage(db::date::toStorage(QDate(2024, 2, 29))), QDate(2024, 2, 29));
    EXPECT_EQ(db::date::fromStorage("2003-07-17"), QDate(2003, 7, 17));
    EXPECT_FALSE(db::date::fromStorage("").isValid());
}

TEST(DateStorage, ReadsEveryTextAsQtsParserDoes)
{
    // The stored form is read without Qt's parser; any text must still give what the parser gives.
    const char* texts[] = {"2003-07-17", "2003-01-02", "2003-12-11", "1999-10-09", "2024-02-29", "2023-02-29", "2003-13-01", "2003-00-10", "2003-07-00",
                           "2003-07-32", "0000-01-01", "0001-01-01", "9999-12-31", "1752-09-10", "2003-7-17",
                           "2003/07/17", "2003-07-17 ", " 2003-07-17", "20030717", "2003-07-1x", "abcd-ef-gh"};
    for (const char* t : texts) {
        const QString s = QString::fromLatin1(t);
        EXPECT_EQ(db::date::fromStorage(s), QDate::fromString(s, QStringLiteral("yyyy-MM-dd"))) << t;
    }
    EXPECT_EQ(db::date::fromStorage(QStringLiteral("２００３-07-17")),
              QDate::fromString(QStringLiteral("２００３-07-17"), QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(db::date::fromStorage("2024-02-29"), QDate(2024, 2, 29));
}

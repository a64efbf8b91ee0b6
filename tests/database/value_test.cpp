// Exact two-decimal numbers and the text and date forms the store writes.

#include "database/error.h"
#include "database/value.h"

#include <gtest/gtest.h>

#include <functional>

using db::Fixed2;

// Blank text counts as zero and blanks at either end are dropped. A sign, a bare leading point and
// a bare trailing point are accepted, so "12." gives 1200, while a third decimal, a thousands
// comma, an exponent, or a sign or point standing alone gives no value at all.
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
        // ASSERT leaves the test on a mismatch, so past this line v and cents are both set or both
        // empty and the dereference of cents below is valid.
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
    // Dereferences the parse result without a check, so pass it only texts that parse accepts.
    auto f = [](const char* s) { return *Fixed2::parse(QString::fromLatin1(s)); };
    EXPECT_EQ(f("5.00").times(f("3")), f("15.00"));
    EXPECT_EQ(f("0.05").times(f("0.5")), f("0.03"));   // 0.025 -> 0.03
    EXPECT_EQ(f("0.05").times(f("-0.5")), f("-0.03")); // -0.025 -> -0.03
    EXPECT_EQ(f("0.01").times(f("0.49")), f("0.00"));  // 0.0049 -> 0.00
    EXPECT_EQ(f("1.15").times(f("1.15")), f("1.32"));  // 1.3225 -> 1.32
    EXPECT_EQ(f("-2").times(f("8.00")), f("-16.00"));
    // Counted in hundredths, 99999999 x 99999999 = 9999999800000001; dividing by 100 leaves a
    // remainder of 1, which rounds away.
    EXPECT_EQ(f("999999.99").times(f("999999.99")).cents(), 99999998000000LL); // 999999980000.0001 -> ...00
}

// Sums, differences and products that a 64-bit count of hundredths cannot hold are refused,
// never wrapped round to a number of the other sign.
TEST(Fixed2, ArithmeticPastTheCountIsRefused)
{
    const Fixed2 top = Fixed2::fromCents(INT64_MAX);
    const Fixed2 bottom = Fixed2::fromCents(INT64_MIN);
    const Fixed2 largest = *Fixed2::parse(QStringLiteral("999999999999999.99"));
    const Fixed2 one = Fixed2::fromCents(1);
    // Each case is wrapped in a function so that it throws inside the try below and not while the
    // list is built. INT64_MIN has no positive counterpart, so both ways of negating bottom
    // overflow. INT64_MAX / 100 + 1 units would need 9223372036854775900 hundredths, 93 more than
    // the count holds.
    const std::vector<std::pair<const char*, std::function<Fixed2()>>> refused = {
        {"top + 0.01", [&] { return top + one; }},
        {"bottom - 0.01", [&] { return bottom - one; }},
        {"0 - bottom", [&] { return Fixed2() - bottom; }},
        {"-bottom", [&] { return -bottom; }},
        {"largest squared", [&] { return largest.times(largest); }},
        {"largest x -largest", [&] { return largest.times(-largest); }},
        {"units past the count", [] { return Fixed2::fromUnits(INT64_MAX / 100 + 1); }},
    };
    for (auto& [name, f] : refused) {
        SCOPED_TRACE(name);
        try {
            // Reached without a throw, this value is reported in the failure message and the loop
            // goes on to the next case.
            const Fixed2 wrapped = f();
            ADD_FAILURE() << "gave " << wrapped.toString().toStdString();
        } catch (const db::Error& e) {
            // The kind is checked so that a db::Error raised for some other reason does not pass
            // as a refusal.
            EXPECT_EQ(e.kind(), db::Error::Kind::Overflow);
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    // Right at the ends the results stand.
    EXPECT_EQ((top - one) + one, top);
    EXPECT_EQ((bottom + one) - one, bottom);
    // The range has one more negative number than positive ones, so negating the top stays inside
    // it.
    EXPECT_EQ(-top, Fixed2::fromCents(-INT64_MAX));
    // The largest square the count holds, and the next one past it.
    EXPECT_EQ(Fixed2::fromCents(30370004999).times(Fixed2::fromCents(30370004999)).cents(), 9223372036392849900LL);
    // The result would be 9223372037000250000, just above INT64_MAX. The raw products here and in
    // the line above are about 9.2e20, beyond 64 bits even where the rounded result fits, so an
    // overflow test must look at the result after the division by 100.
    EXPECT_THROW(Fixed2::fromCents(30370005000).times(Fixed2::fromCents(30370005000)), db::Error);
    EXPECT_EQ(Fixed2::fromUnits(INT64_MAX / 100).cents(), INT64_MAX / 100 * 100);
}

TEST(Fixed2, TheFieldAndTheMaskHoldWhatTheySay)
{
    const Fixed2 largest = *Fixed2::parse(QStringLiteral("999999999999999.99"));
    EXPECT_EQ(largest, Fixed2::fieldMax());
    // 1e17 hundredths would fit in 64 bits; it is the limit of fifteen digits before the point
    // that refuses this text.
    EXPECT_FALSE(Fixed2::parse(QStringLiteral("1000000000000000")).has_value()); // 16 digits
    // The field range is the same on both sides of zero, while the mask runs from 0 to 999999.99.
    // Whatever fits the mask therefore fits the field, but not the reverse.
    struct {
        std::int64_t cents;
        bool field, mask;
    } cases[] = {
        {0, true, true},
        {99999999, true, true},       // 999999.99
        {100000000, true, false},     // 1000000.00
        {-1, true, false},            // the box has no sign
        {largest.cents(), true, false},
        {-largest.cents(), true, false},
        {largest.cents() + 1, false, false},
        {-largest.cents() - 1, false, false},
        {INT64_MAX, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.cents);
        EXPECT_EQ(Fixed2::fromCents(c.cents).fitsField(), c.field);
        EXPECT_EQ(Fixed2::fromCents(c.cents).fitsMask(), c.mask);
    }
    EXPECT_EQ(Fixed2::maskMax().toString(), "999999.99");
}

TEST(TextStorage, CutToWidthWithoutTrailingBlanks)
{
    using db::text::forStorage;
    EXPECT_EQ(forStorage("SP00001", 10), "SP00001");
    EXPECT_EQ(forStorage("ABCDEFGHIJKL", 10), "ABCDEFGHIJ");
    // The cut comes before the trimming: three characters leave "A" and two blanks, and then the
    // blanks go.
    EXPECT_EQ(forStorage("A    B", 3), "A");
    EXPECT_EQ(forStorage("汽车配件有限公司", 4), "汽车配件");
    // A character outside the basic plane counts as one and is never split.
    EXPECT_EQ(forStorage(QString::fromUtf8("𠀀𠀁𠀂"), 2), QString::fromUtf8("𠀀𠀁"));
    // QString holds the first character as two UTF-16 units, so size() would give 3 here.
    EXPECT_EQ(db::text::length(QString::fromUtf8("𠀀a")), 2);
}

TEST(DateStorage, RoundTripsAndTheEmptyDate)
{
    EXPECT_EQ(db::date::toStorage(QDate(2003, 7, 17)), "2003-07-17");
    // An invalid QDate stands for "no date" and is stored as empty text, which reads back as
    // invalid.
    EXPECT_EQ(db::date::toStorage(QDate()), "");
    EXPECT_EQ(db::date::toStorage(QDate(1999, 12, 31)), "1999-12-31");
    // The year is padded to four digits, which keeps the stored text at ten characters.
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
        // The expected value comes from Qt at run time, so impossible dates and malformed texts
        // need no table of answers.
        EXPECT_EQ(db::date::fromStorage(s), QDate::fromString(s, QStringLiteral("yyyy-MM-dd"))) << t;
    }
    // This text has ten characters with the dashes in their usual places, but its year is in
    // full-width digits, so checking length and dashes alone cannot tell it from the stored form.
    EXPECT_EQ(db::date::fromStorage(QStringLiteral("２００３-07-17")),
              QDate::fromString(QStringLiteral("２００３-07-17"), QStringLiteral("yyyy-MM-dd")));
    // Fixes an actual date, since the comparisons above would also hold if both sides were
    // invalid.
    EXPECT_EQ(db::date::fromStorage("2024-02-29"), QDate(2024, 2, 29));
}

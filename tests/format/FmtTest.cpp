/*
 * Pins the exact text of the number, percent, byte and speed formatters, with a decimal comma and
 * Russian units. One table of value, digit count and expected text drives Fmt::number, and plain
 * tests cover the formatters that add a sign or unit. Many cases sit on boundaries: rounding ties,
 * unit changes and values with no printable figure.
 */
#include "format/Fmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace zorvik {
namespace {

struct NumberCase {
    double value;
    int digits;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberCase; without it a failing case is listed as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.value << " digits " << c.digits;
}

class FmtNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FmtNumber, FormatsRussianDecimal) {
    const auto& c = GetParam();
    EXPECT_EQ(Fmt::number(c.value, c.digits), c.text) << c.value << " digits " << c.digits;
}

// Trailing zeros and a bare minus vanish after rounding: 0.96 at one digit becomes 1,0 and prints
// as 1, and -0.01 prints as 0. A digit count of -1 acts here as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FmtNumber,
    ::testing::Values(
        NumberCase{12.34, 1, "12,3"}, NumberCase{7.0, 1, "7"}, NumberCase{1234.5, 0, "1234"},
        NumberCase{0.96, 1, "1"}, NumberCase{1000000, 0, "1000000"}, NumberCase{0.5, 0, "0"},
        NumberCase{1.5, 0, "2"}, NumberCase{2.5, 0, "2"},
        // Ties are decided on the shortest decimal form, not the binary value:
        // 0.15 is stored as 0.1499999… but prints as 0.15, a tie that goes to even.
        NumberCase{0.15, 1, "0,2"}, NumberCase{0.25, 1, "0,2"}, NumberCase{0.35, 1, "0,4"},
        NumberCase{2.675, 2, "2,68"}, NumberCase{0.051, 1, "0,1"}, NumberCase{9.96, 1, "10"},
        NumberCase{99.95, 1, "100"}, NumberCase{0.0001, 2, "0"}, NumberCase{1e-7, 9, "0,0000001"},
        NumberCase{1.23e21, 0, "1230000000000000000000"}, NumberCase{-3.25, 1, "-3,2"},
        NumberCase{-0.01, 1, "0"}, NumberCase{5.0, -1, "5"}));

TEST(Fmt, Percent) {
    EXPECT_EQ(Fmt::percent(12.34), "12,3%");
    EXPECT_EQ(Fmt::percent(0), "0%");
    EXPECT_EQ(Fmt::percent(99.94), "99,9%");
    EXPECT_EQ(Fmt::percent(99.96), "100%");
    EXPECT_EQ(Fmt::percent(100), "100%");
    // From 100 up the fraction is dropped and a half rounds up: ties to even, as in Fmt::number,
    // would give 100 here.
    EXPECT_EQ(Fmt::percent(100.5), "101%");
    EXPECT_EQ(Fmt::percent(250.5), "251%");
    EXPECT_EQ(Fmt::percent(-2.5), "-2,5%");
}

TEST(Fmt, MenuPercentRoundsHalfAwayFromZero) {
    EXPECT_EQ(Fmt::menuPercent(42.5), "43%");
    EXPECT_EQ(Fmt::menuPercent(0.4), "0%");
    EXPECT_EQ(Fmt::menuPercent(100), "100%");
    EXPECT_EQ(Fmt::menuPercent(99.5), "100%");
    EXPECT_EQ(Fmt::menuPercent(0), "0%");
}

TEST(Fmt, NoNaNOrGiantNumberForValuesNoFigureCanHave) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 9.3e18;  // beyond 2^63
    // The huge finite values are left to the next loop because Fmt::number writes such values in
    // full, as 1.23e21 above shows.
    for (double value : {nan, inf, -inf}) EXPECT_EQ(Fmt::number(value, 1), "—") << value;
    for (double value : {nan, inf, -inf, huge, -huge, 1e300}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Fmt::percent(value), "—");
        EXPECT_EQ(Fmt::menuPercent(value), "—");
    }
    EXPECT_EQ(Fmt::speed(inf), "—");
    EXPECT_EQ(Fmt::speed(1e300), "—");
    // NaN and negative infinity read as no traffic, while a speed too large to show gets the dash.
    EXPECT_EQ(Fmt::speed(nan), "0 КБ/с");
    EXPECT_EQ(Fmt::speed(-inf), "0 КБ/с");

    // The largest figures that can be true are still written out.
    EXPECT_EQ(Fmt::percent(819200), "819200%");  // 8192 processors fully busy
    EXPECT_EQ(Fmt::menuPercent(-0.4), "0%");
    EXPECT_EQ(Fmt::speed(1125899906842623.0), "1048576 ГБ/с");
    EXPECT_EQ(Fmt::bytes(UINT64_MAX), "17179869184 ГБ");
}

TEST(Fmt, Bytes) {
    EXPECT_EQ(Fmt::bytes(0), "0 КБ");
    EXPECT_EQ(Fmt::bytes(512), "0 КБ");
    EXPECT_EQ(Fmt::bytes(1536), "2 КБ");
    // The unit changes once the larger one would round to 1,0: 0.95 × 1048576 is 996147.2, so
    // 996147 stays at 972.8 КБ, shown as 973, and one byte more gives 1 МБ.
    EXPECT_EQ(Fmt::bytes(996147), "973 КБ");
    EXPECT_EQ(Fmt::bytes(996148), "1 МБ");
    EXPECT_EQ(Fmt::bytes(1020054732), "973 МБ");
    EXPECT_EQ(Fmt::bytes(1020054733), "1 ГБ");
    EXPECT_EQ(Fmt::bytes(3 * (1ULL << 29)), "1,5 ГБ");
    EXPECT_EQ(Fmt::bytes(8ULL << 30), "8 ГБ");
}

TEST(Fmt, Speed) {
    // Anything under 1024 is zero rather than rounded, since 1023.9 / 1024 would round to 1.
    EXPECT_EQ(Fmt::speed(1023.9), "0 КБ/с");
    EXPECT_EQ(Fmt::speed(1024), "1 КБ/с");
    EXPECT_EQ(Fmt::speed(1.5 * 1048576), "1,5 МБ/с");
    EXPECT_EQ(Fmt::speed(5.0 * 1048576), "5 МБ/с");
    EXPECT_EQ(Fmt::speed(1073741824.0), "1 ГБ/с");
    EXPECT_EQ(Fmt::speed(1.245 * 1073741824.0), "1,24 ГБ/с");  // a tie, to even
    EXPECT_EQ(Fmt::speed(-5), "0 КБ/с");
    EXPECT_EQ(Fmt::speed(NAN), "0 КБ/с");
}

}  // namespace
}  // namespace zorvik

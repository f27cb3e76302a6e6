#include "core/number_text.h"
#include "core/sampling.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

struct NumberCase
{
    long double value;
    const char *text;
};

TEST(NumberText, threePlacesAsTheGcodeWritesThem)
{
    const NumberCase cases[] = {
        { 0.0L, "" }, // below 0.0001: empty, no sign
        { 0.00004L, "" },
        { 0.0004L, ".000" }, // rounds to zero but is not below 0.0001
        { 0.0005L, ".001" },
        { 0.05L, ".05" }, // no leading zero, no trailing zeros
        { 0.0625L, ".063" }, // half up on the decimal digits, not to even
        { core::depthFor(128, 0.3L), ".151" }, // 0.150588...
        { 0.5L, ".5" },
        { 1.0L, "1" }, // a whole number has no point
        { 12.3456L, "12.346" },
        { 12.5L, "12.5" },
        { 100.0L, "100" },
        { 0.9996L, "1" }, // rounding carries into the integer part
        { 2.9996L, "3" },
        { -2.5L, "-2.5" },
        { -0.0004L, "-.000" },
        { -0.00004L, "" }, // empty texts carry no sign
        { -0.0L, "" },
        { 0.0001L, ".000" },
        // The 18-digit form decides: these lie just below a boundary in binary but not in
        // their 18 significant digits.
        { 0.000499999999999999999999L, ".001" },
        { 0.0000999999999999999999999L, ".000" },
        { 12345678.0005L, "12345678.001" },
        // From 10^18 on, the 18 digits and zeros up to the point.
        { 1e18L, "1000000000000000000" },
        { 123456789012345678.9L, "123456789012345679" },
        { 1e30L, "1000000000000000000000000000000" },
        { 3e29L, "300000000000000000000000000000" },
        { -1e30L, "-1000000000000000000000000000000" },
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::numberText(c.value), c.text);
        EXPECT_EQ(core::numberText(c.value, 3, '.'), c.text);
    }
}

TEST(NumberText, twoPlacesWithEitherSeparator)
{
    struct Case
    {
        long double value;
        const char *point;
        const char *comma;
    };
    const Case cases[] = {
        { 0.0L, "", "" },
        { 0.0009L, "", "" }, // below 0.001
        { 0.002L, ".00", ",00" },
        { 0.005L, ".01", ",01" },
        { 0.66L, ".66", ",66" },
        { 0.999L, "1", "1" },
        { 1.0L, "1", "1" },
        { 1.5L, "1.5", "1,5" },
        { 1.99333L, "1.99", "1,99" },
        { 12.345L, "12.35", "12,35" },
        { -0.002L, "-.00", "-,00" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(core::numberText(c.value, 2, '.'), c.point);
        EXPECT_EQ(core::numberText(c.value, 2, ','), c.comma);
    }
    EXPECT_EQ(core::numberText(12.5L, 3, ','), "12,5");
}

TEST(NumberText, valuesWithoutDigitsDoNotFail)
{
    EXPECT_EQ(core::numberText(std::numeric_limits<long double>::quiet_NaN()), "NAN");
    EXPECT_EQ(core::numberText(std::numeric_limits<long double>::infinity()), "INF");
    EXPECT_EQ(core::numberText(-std::numeric_limits<long double>::infinity(), 2, ','), "-INF");
    EXPECT_EQ(core::generalText(std::numeric_limits<long double>::quiet_NaN(), '.'), "NAN");
    // The largest long double is written out in full, all 4933 digits.
    EXPECT_EQ(core::numberText(std::numeric_limits<long double>::max()).size(), 4933u);
}

TEST(NumberText, generalTextWritesWholeNumbersAsDigits)
{
    struct Case
    {
        long double value;
        char separator;
        const char *text;
    };
    const Case cases[] = {
        { 0.0L, '.', "0" },
        { -0.0L, '.', "0" }, // a truncated small negative quotient
        { 66.0L, '.', "66" },
        { 299.0L, '.', "299" },
        { -29.0L, '.', "-29" },
        { 999999999999999.0L, '.', "999999999999999" },
        { 1e15L, '.', "1E15" }, // more than 15 integer digits: scientific
        { 2.1474836e20L, '.', "2.1474836E20" },
        { 1.5e20L, ',', "1,5E20" },
        { -3e100L, '.', "-3E100" },
        { 66.67L, '.', "66.67" },
        { 0.5L, ',', "0,5" },
        { 0.1L, '.', "0.1" }, // fifteen digits hide the binary rest
        { 0.0001L, '.', "0.0001" },
        { 0.00001L, '.', "1E-5" },
        { 1.5e-7L, '.', "1.5E-7" },
        { 1234567.891L, '.', "1234567.891" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::generalText(c.value, c.separator), c.text);
    }
}

} // namespace

/*
 * Checks that the number text helpers write like printf "%f" and read like scanf, whatever
 * LC_NUMERIC says. Formatting gives six decimals, rounds, and drops the minus sign when a value
 * rounds to zero. Scanning takes the leading number after any whitespace and ignores trailing
 * text. It rejects inf, nan and values beyond float range, and a failed scan leaves the output
 * variable as it was. text_float_as_written is checked against the double of the decimal each
 * float was read from.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "math/NumberText.h"

TEST(NumberText, FormatsLikePercentF)
{
    EXPECT_EQ(text_format_f(0), "0.000000");
    EXPECT_EQ(text_format_f(-1.5), "-1.500000");
    // The 0.0000004 tail lies below the sixth decimal, so it rounds away, while 0.0000015 rounds
    // up to 0.000002.
    EXPECT_EQ(text_format_f(1234567.0000004), "1234567.000000");
    EXPECT_EQ(text_format_f(0.0000015), "0.000002");
    EXPECT_EQ(text_format_f3(1, 2, 3), "1.000000 2.000000 3.000000");
    EXPECT_EQ(text_format_d(-42), "-42");
}

TEST(NumberText, ZeroHasNoSign)
{
    struct Case {
        double value;
        const char* f;
        const char* fixed2;
    } cases[] = {
        {-0.0, "0.000000", "0.00"},          {-1e-9, "0.000000", "0.00"},
        {-4e-7, "0.000000", "0.00"},         {-0.004, "-0.004000", "0.00"},
        {-0.000001, "-0.000001", "0.00"},    {-0.006, "-0.006000", "-0.01"},
        {1e-9, "0.000000", "0.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_format_f(c.value), c.f) << c.value;
        EXPECT_EQ(text_format_fixed(c.value, 2), c.fixed2) << c.value;
    }
    EXPECT_EQ(text_format_f3(-0.0, 1.0, -1e-12), "0.000000 1.000000 0.000000");
}

TEST(NumberText, ScansLikePercentF)
{
    struct Case {
        const char* text;
        bool ok;
        float value;
    } cases[] = {
        {"1.5", true, 1.5f},      {"  -2.25xyz", true, -2.25f}, {"+3", true, 3.0f},
        {".5", true, 0.5f},       {"1e2", true, 100.0f},        {"7.", true, 7.0f},
        {"0x10", true, 16.0f},    {"\t\n 4", true, 4.0f},       {"abc", false, 0},
        {"", false, 0},           {"-", false, 0},              {"inf", false, 0},
        {"nan", false, 0},        {"1e400", false, 0},          {"1e39", false, 0},
    };
    for (const Case& c : cases) {
        // The -999 sentinel shows that a failed scan leaves v unchanged rather than writing zero.
        float v = -999.0f;
        EXPECT_EQ(text_scan_float(c.text, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_FLOAT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -999.0f) << c.text;
    }
    float v = 0;
    EXPECT_FALSE(text_scan_float(static_cast<const char*>(nullptr), v));
}

TEST(NumberText, ScansSeveralValues)
{
    float v[3] = {0, 0, 0};
    EXPECT_EQ(text_scan_floats("1 2.5 -3 extra", v, 3), 3);
    EXPECT_FLOAT_EQ(v[2], -3.0f);
    EXPECT_EQ(text_scan_floats("1 2", v, 3), 2);
    // Counting stops at the first field that fails, so the rejected "nan" leaves only the 1 read
    // and the 3 after it is never reached.
    EXPECT_EQ(text_scan_floats("1 nan 3", v, 3), 1);
    EXPECT_EQ(text_scan_floats(nullptr, v, 3), 0);
}

TEST(NumberText, FloatsGiveBackTheDecimalTheyWereReadFrom)
{
    struct Case {
        const char* text;
        double written;
    } cases[] = {{"0.999", 0.999},     {"0.9995", 0.9995}, {"0.1", 0.1},           {"-2.5", -2.5},
                 {"123456.7", 123456.7}, {"1e-7", 1e-7},     {"3.4028235e38", 3.4028235e38}, {"0", 0.0}};
    for (const Case& c : cases) {
        float v = 0;
        ASSERT_TRUE(text_scan_float(c.text, v)) << c.text;
        // The result equals the double literal, not the float widened: 0.999f widened is not
        // exactly 0.999, yet the double 0.999 comes back.
        EXPECT_EQ(text_float_as_written(v), c.written) << c.text;
    }
    EXPECT_TRUE(std::isinf(text_float_as_written(INFINITY)));
}

TEST(NumberText, ScansIntegersAndHex)
{
    int i = 0;
    EXPECT_TRUE(text_scan_int(" -17abc", i));
    EXPECT_EQ(i, -17);
    EXPECT_FALSE(text_scan_int("x1", i));
    // An integer beyond int range saturates to 2147483647 and still reports success.
    EXPECT_TRUE(text_scan_int("99999999999", i));
    EXPECT_EQ(i, 2147483647);

    unsigned h = 0;
    EXPECT_TRUE(text_scan_hex("ff8000", h));
    EXPECT_EQ(h, 0xff8000u);
    // Both bare hex digits and a "0x" prefix are accepted. "red" fails because its first letter is
    // not a hex digit.
    EXPECT_TRUE(text_scan_hex("0x1A", h));
    EXPECT_EQ(h, 0x1au);
    EXPECT_FALSE(text_scan_hex("red", h));
}

TEST(NumberText, IgnoresTheProcessLocale)
{
    // These locales use a comma as the decimal separator; the loop skips any the system does not
    // have installed.
    const char* names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"};
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string it returned, and
    // the copy restores the locale at the end.
    std::string saved = old ? old : "C";
    for (const char* name : names) {
        if (!std::setlocale(LC_NUMERIC, name))
            continue;
        EXPECT_EQ(text_format_f(1.5), "1.500000") << name;
        float v = 0;
        EXPECT_TRUE(text_scan_float("2.75", v)) << name;
        EXPECT_FLOAT_EQ(v, 2.75f) << name;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

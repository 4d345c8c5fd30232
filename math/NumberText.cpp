/*
 * Formats numbers with std::to_chars and reads them with std::from_chars plus hand-written checks,
 * neither of which consults the C locale. Scanning skips blanks and one sign, then picks a branch
 * from the next characters. text_scan_float and text_scan_floats narrow text_scan_double's result
 * to float and refuse non-finite values.
 */
#include "math/NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/text/Ascii.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool starts_with_nocase(const char* s, const char* word)
{
    // Only s is lowered, so word must be written in lowercase.
    for (; *word; ++s, ++word)
        if (ascii_lower(*s) != *word)
            return false;
    return true;
}

// Leading blanks and an optional sign, as the scanning conversions skip them; true for "-".
bool skip_blanks_and_sign(const char*& p)
{
    while (is_blank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    return negative;
}

// The text of a value that rounds to zero starts after its sign: a body at rest reads
// "0.000000", not "-0.000000".
const char* unsigned_zero(const char* begin, const char* end)
{
    if (*begin != '-')
        return begin;
    // Only zeros and the point may follow the sign: "-0.000000" loses its sign, "-0.000001" keeps
    // it.
    for (const char* p = begin + 1; p < end; ++p) {
        if (*p != '0' && *p != '.')
            return begin;
    }
    return begin + 1;
}

} // namespace

void text_append_f(std::string& out, double v)
{
    // 400 chars hold the longest fixed double: 309 integer digits, a sign, the point and six
    // decimals.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (res.ec != std::errc()) {
        out += "0.000000";
        return;
    }
    // res.ptr is cast so that both ends of the range have the same pointer type.
    out.append(unsigned_zero(buf, res.ptr), static_cast<const char*>(res.ptr));
}

std::string text_format_fixed(double v, int precision)
{
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    if (res.ec != std::errc())
        return "0";
    return std::string(unsigned_zero(buf, res.ptr), static_cast<const char*>(res.ptr));
}

std::string text_format_f(double v)
{
    std::string s;
    text_append_f(s, v);
    return s;
}

std::string text_format_f3(double a, double b, double c)
{
    std::string s;
    text_append_f(s, a);
    s += ' ';
    text_append_f(s, b);
    s += ' ';
    text_append_f(s, c);
    return s;
}

std::string text_format_d(long long v)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

double text_float_as_written(float v)
{
    if (!std::isfinite(v))
        return double(v);
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    // from_chars leaves value alone on failure, so the float's own value is the fallback.
    double value = double(v);
    std::from_chars(buf, res.ptr, value);
    return value;
}

std::size_t text_scan_double(const char* s, double& out)
{
    if (!s)
        return 0;
    const char* p = s;
    bool negative = skip_blanks_and_sign(p);
    double value = 0.0;
    const char* end = nullptr;
    if (starts_with_nocase(p, "nan")) {
        value = std::nan("");
        end = p + 3;
    } else if (starts_with_nocase(p, "inf")) {
        value = INFINITY;
        // Only the full word "infinity" takes 8 characters: "infinite" consumes just "inf".
        end = p + (starts_with_nocase(p, "infinity") ? 8 : 3);
    } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && (is_hex_digit(p[2]) || (p[2] == '.' && is_hex_digit(p[3])))) {
        const char* q = p + 2;
        std::size_t len = std::strlen(q);
        auto res = std::from_chars(q, q + len, value, std::chars_format::hex);
        if (res.ec == std::errc::result_out_of_range)
            value = INFINITY;
        else if (res.ec != std::errc())
            return 0;
        end = res.ptr;
    } else if (is_digit(*p) || (*p == '.' && is_digit(p[1]))) {
        std::size_t len = std::strlen(p);
        auto res = std::from_chars(p, p + len, value, std::chars_format::general);
        if (res.ec == std::errc::result_out_of_range) {
            // from_chars leaves the value alone on overflow or underflow; tell them apart by the exponent.
            const char* e = p;
            while (*e && *e != 'e' && *e != 'E')
                ++e;
            value = (*e && e[1] == '-') ? 0.0 : INFINITY;
            end = res.ptr;
        } else if (res.ec != std::errc()) {
            return 0;
        } else {
            end = res.ptr;
        }
    } else {
        // A second sign, as in "--5", lands here because the first sign was already taken.
        return 0;
    }
    out = negative ? -value : value;
    // The count includes skipped blanks and the sign: " -2.5x" gives 5.
    return std::size_t(end - s);
}

bool text_scan_float(const char* s, float& out)
{
    double d;
    if (text_scan_double(s, d) == 0)
        return false;
    float f = float(d);
    // A double beyond float range, such as 1e39, becomes infinite here and is refused, as is nan.
    if (!std::isfinite(f))
        return false;
    out = f;
    return true;
}

int text_scan_floats(const char* s, float* out, int n)
{
    if (!s)
        return 0;
    int count = 0;
    const char* p = s;
    while (count < n) {
        double d;
        std::size_t used = text_scan_double(p, d);
        if (used == 0)
            break;
        float f = float(d);
        if (!std::isfinite(f))
            break;
        out[count++] = f;
        // The next call skips blanks itself, so any run of blanks separates values and other text
        // stops the scan: "1 2,3" with n = 3 gives 2.
        p += used;
    }
    return count;
}

bool text_scan_int(const char* s, int& out)
{
    if (!s)
        return false;
    const char* p = s;
    bool negative = skip_blanks_and_sign(p);
    if (!is_digit(*p))
        return false;
    long long v = 0;
    for (; is_digit(*p); ++p) {
        // Digits past the int range are still consumed but no longer accumulated, so v cannot
        // overflow; letting v reach INT_MAX + 1 means its negation is exactly INT_MIN.
        if (v < (long long)INT_MAX + 1)
            v = v * 10 + (*p - '0');
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    out = int(v);
    return true;
}

bool text_scan_hex(const char* s, unsigned& out)
{
    if (!s)
        return false;
    const char* p = s;
    bool negative = skip_blanks_and_sign(p);
    // The prefix is skipped only when a hex digit follows, so "0x" alone reads as 0 from its
    // leading zero.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && is_hex_digit(p[2]))
        p += 2;
    if (!is_hex_digit(*p))
        return false;
    unsigned v = 0;
    for (; is_hex_digit(*p); ++p) {
        char c = *p;
        unsigned d = is_digit(c) ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
        v = v * 16 + d; // wraps like the C conversion
    }
    // Negation is modulo the unsigned range: "-1" gives UINT_MAX.
    out = negative ? 0u - v : v;
    return true;
}

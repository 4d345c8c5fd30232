#pragma once

#include <cstddef>
#include <string>

// Numbers as text, the way the C conversions "%f", "%d" and "%x" write and read them, but
// independent of the process locale (a host application may have switched LC_NUMERIC).

// "%f": six decimals. A value that rounds to zero is written without a sign.
std::string text_format_f(double v);
void text_append_f(std::string& out, double v);
// "%.<precision>f"
std::string text_format_fixed(double v, int precision);
// "%f %f %f"
std::string text_format_f3(double a, double b, double c);
// "%d"
std::string text_format_d(long long v);

// Reads one number like the scanning conversion "%f": leading blanks are skipped, the longest
// prefix that forms a number is read, the rest is ignored. Returns the number of characters
// consumed (0 when no number starts there). A null text reads nothing. Non-finite results
// (inf, nan, overflow) are reported as read; the typed helpers below reject them.
std::size_t text_scan_double(const char* s, double& out);

// "%f": true when a finite number was read.
bool text_scan_float(const char* s, float& out);
// n times "%f" separated by blanks: the count of leading finite values read (0..n).
int text_scan_floats(const char* s, float* out, int n);
// The decimal a float was read from, as a double: the shortest text that reads back as the same
// float, read in double precision (0.999f, which is 0.99900001, gives 0.999). A value a page
// writes with up to seven significant digits comes back as written.
double text_float_as_written(float v);
// "%d": true when a number was read; values beyond the int range are clamped.
bool text_scan_int(const char* s, int& out);
// "%x": optional sign and "0x" prefix, then hexadecimal digits.
bool text_scan_hex(const char* s, unsigned& out);

inline bool text_scan_float(const std::string& s, float& out) { return text_scan_float(s.c_str(), out); }
inline bool text_scan_int(const std::string& s, int& out) { return text_scan_int(s.c_str(), out); }

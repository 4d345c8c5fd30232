#pragma once

// Keywords of scene files and tag parameters compare without regard to case, but only ASCII case:
// the C library's case-blind comparisons follow the process locale (under a Turkish one "I" and
// "i" differ), which a host application may have switched.

// True when the texts are equal up to ASCII case; a null text equals nothing.
bool ascii_equal_nocase(const char* a, const char* b);

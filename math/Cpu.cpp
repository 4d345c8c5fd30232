/*
 * Detects packed-arithmetic support once and caches it; a test override takes precedence.
 */
#include "math/Cpu.h"

namespace {

// -1 means not detected yet. Detection runs on the first query that has no override.
int g_detected = -1;
int g_override = -1;

int detect()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") ? 1 : 0;
#else
    return 0;
#endif
}

} // namespace

int cpu_has_sse()
{
    if (g_override != -1)
        return g_override;
    if (g_detected == -1)
        g_detected = detect();
    return g_detected;
}

void cpu_set_sse_override(int value)
{
    // Any value other than 0 or 1 clears the override. For example, 2 goes back to detection.
    g_override = (value == 0 || value == 1) ? value : -1;
}

#include "platform/services/RunFailures.h"

#include <utility>

namespace {

RunFailureListener& listener()
{
    static RunFailureListener l;
    return l;
}

} // namespace

RunFailureListener run_failures_listen(RunFailureListener l)
{
    return std::exchange(listener(), std::move(l));
}

void run_failure_report(const std::string& text)
{
    // A copy: the listener may set another while it runs.
    if (RunFailureListener l = listener())
        l(text);
}

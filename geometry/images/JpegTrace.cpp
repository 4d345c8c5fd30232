#include "geometry/images/JpegTrace.h"

#include <mutex>
#include <utility>

namespace {

// The one sink of the process, behind this accessor; loaders may run on several threads.
struct TraceState {
    std::mutex mutex;
    JpegTraceSink sink;
};

TraceState& trace_state()
{
    static TraceState state;
    return state;
}

} // namespace

JpegTraceSink jpeg_set_trace_sink(JpegTraceSink sink)
{
    TraceState& state = trace_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::swap(state.sink, sink);
    return sink;
}

void jpeg_trace(const char* text) noexcept
{
    // Called between libjpeg's calls: nothing may leave here, or the decoder would leak.
    try {
        TraceState& state = trace_state();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.sink && text)
            state.sink(text);
    } catch (...) {
    }
}

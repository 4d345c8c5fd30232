#pragma once

#include <functional>
#include <string>

// Progress lines of the JPEG file loader, for diagnosing texture loading in a host. Nothing is
// traced until a host installs a sink; the loader's results never depend on it.
using JpegTraceSink = std::function<void(const std::string& line)>;

// Installs the process's sink (an empty function turns tracing off) and hands back the previous one.
JpegTraceSink jpeg_set_trace_sink(JpegTraceSink sink);

// Hands one line (without its line break) to the sink, if any. A sink that fails loses the line.
void jpeg_trace(const char* text) noexcept;

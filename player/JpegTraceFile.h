#pragma once

#include <string>

// The JPEG loader's trace file as the control keeps it: "myDebug.txt" in a folder that the
// environment names (VANTRI_JPEG_TRACE, an absolute path). Without that setting nothing is traced,
// so a host never writes into whatever folder happens to be current.
class CJpegTraceFile {
public:
    static constexpr const char* kFileName = "myDebug.txt";
    static constexpr const char* kEnvironmentName = "VANTRI_JPEG_TRACE";

    // Holds the folder open; a relative path or anything that is not a folder leaves it closed.
    explicit CJpegTraceFile(const std::string& folder);
    ~CJpegTraceFile();
    CJpegTraceFile(const CJpegTraceFile&) = delete;
    CJpegTraceFile& operator=(const CJpegTraceFile&) = delete;

    bool IsOpen() const { return m_folder >= 0; }
    // Appends the text and a line break. The file is opened for each line and never through a
    // symbolic link; a line that cannot be written (no folder, a link or something other than a
    // regular file in the file's place) is dropped and answers false.
    bool Append(const std::string& text);

private:
    int m_folder = -1; // descriptor of the folder
};

// Installs the trace file of the environment's folder as the JPEG loader's trace sink; true when
// tracing is on. Without the setting (or with an unusable folder) any earlier sink is removed.
bool jpeg_trace_install_from_environment();

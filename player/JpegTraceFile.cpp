#include "player/JpegTraceFile.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "geometry/images/JpegTrace.h"

CJpegTraceFile::CJpegTraceFile(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/')
        return;
    m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

CJpegTraceFile::~CJpegTraceFile()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

bool CJpegTraceFile::Append(const std::string& text)
{
    if (m_folder < 0)
        return false;
    // Non-blocking so that a FIFO planted in the file's place cannot stall the loader.
    const int fd = ::openat(m_folder, kFileName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        const std::string line = text + "\n";
        std::size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            done += std::size_t(n);
        }
    }
    ::close(fd);
    return ok;
}

bool jpeg_trace_install_from_environment()
{
    const char* folder = std::getenv(CJpegTraceFile::kEnvironmentName);
    auto file = std::make_shared<CJpegTraceFile>(folder ? folder : "");
    if (!file->IsOpen()) {
        jpeg_set_trace_sink(nullptr);
        return false;
    }
    jpeg_set_trace_sink([file](const std::string& line) { file->Append(line); });
    return true;
}

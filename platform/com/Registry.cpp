/*
 * Keeps the HKEY_CLASSES_ROOT tree in memory and moves it to and from one file. Load reads the
 * file through read_regular_file, checks its first line against kRegistryFileHeader and applies
 * the rest as a registry script onto a fresh root. Save formats the root back into a script under
 * that header and replaces the file through a temporary file and a rename. The path is fixed at
 * construction, and registry_default_path picks it from the environment. QueryString and
 * registry_inproc_server read only the in-memory tree, so lookups see nothing from disk until Load
 * has run.
 */
#include "platform/com/Registry.h"

#include "platform/com/Guid.h"
#include "platform/com/RegistryScript.h"
#include "platform/text/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string parent_folder(const std::string& path)
{
    // The last slash splits folder from name: "a/b/c" gives "a/b", "/c" cuts at 0 and gives "/",
    // and a bare "c" gives ".".
    std::size_t cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

// Creates each missing folder of `path` with owner-only access.
bool make_folders(const std::string& path, std::string& error)
{
    std::string sofar;
    std::size_t pos = 0;
    // Tries each slash-ended prefix in turn, so "/x/y" tries "/x" and then "/x/y". The loop runs
    // once more when pos equals the size, which creates the full path. A leading slash yields an
    // empty first prefix, which is skipped.
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        sofar = path.substr(0, next);
        pos = next + 1;
        if (sofar.empty())
            continue;
        // An already existing folder (EEXIST) is passed over. New folders get mode 0700, further
        // narrowed by the umask.
        if (::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create the registry folder " + sofar + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace

std::string registry_default_path()
{
    // An environment variable set to empty text counts as unset. XDG_CONFIG_HOME is used only when
    // absolute, and HOME likewise, else the password entry of the real user id is tried; relative
    // values are never resolved against the current folder.
    if (const char* env = std::getenv("VANTRI_REGISTRY"); env && *env)
        return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/vantri/registry";
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    // With no absolute home, the empty result makes Load and Save fail with their no-file error.
    if (!home || *home != '/')
        return {};
    return std::string(home) + "/.config/vantri/registry";
}

bool Registry::Load(std::string& error)
{
    // The root is reset before anything is read, so every failure below leaves an empty tree
    // rather than a mix of old and new keys.
    root_ = RegistryKey("HKEY_CLASSES_ROOT");
    if (path_.empty()) {
        error = "no registry file: neither VANTRI_REGISTRY nor a home folder is set";
        return false;
    }
    // A FIFO put in the registry's place must not hang the load.
    std::string text;
    int cause = 0;
    switch (read_regular_file(path_, kRegistryFileMaxBytes, text, cause)) {
    case RegularFileStatus::Ok:
        break;
    case RegularFileStatus::Missing:
        // A missing file is a fresh, empty registry, not an error.
        return true;
    case RegularFileStatus::CannotOpen:
    case RegularFileStatus::CannotRead:
        error = "cannot read the registry " + path_ + ": " + std::strerror(cause);
        return false;
    case RegularFileStatus::NotRegular:
        error = "the registry " + path_ + " is not a regular file";
        return false;
    case RegularFileStatus::TooLarge:
        error = "the registry " + path_ + " is too large";
        return false;
    }

    std::string header = kRegistryFileHeader;
    // The header must be the whole text or be followed by a newline; the header with a digit
    // appended matches the prefix but fails the second test.
    if (text.compare(0, header.size(), header) != 0 || (text.size() > header.size() && text[header.size()] != '\n')) {
        error = "the registry " + path_ + " is corrupt: it does not start with \"" + header + "\"";
        return false;
    }
    std::string parseError;
    // Parsing starts at the newline after the header; the lexer counts it, so the line numbers in
    // parseError are the file's own.
    auto script = parse_registry_script(std::string_view(text).substr(header.size()), parseError);
    if (!script) {
        // The header line is line 1 of the file.
        error = "the registry " + path_ + " is corrupt (after the first line, " + parseError + ")";
        return false;
    }
    // Only a fully parsed script is applied, so a corrupt file never reaches the tree.
    registry_script_register(root_, *script);
    return true;
}

bool Registry::Save(std::string& error) const
{
    if (path_.empty()) {
        error = "no registry file: neither VANTRI_REGISTRY nor a home folder is set";
        return false;
    }
    std::string folder = parent_folder(path_);
    if (!make_folders(folder, error))
        return false;
    std::string text = std::string(kRegistryFileHeader) + "\n" + format_registry_script(root_);
    // mkstemp replaces the six X's with a unique suffix and creates the file exclusively. Keeping
    // it beside the registry keeps the rename on one file system, where it replaces the old file
    // in a single step.
    std::string temp = path_ + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write the registry " + path_ + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    // Writes may be partial, so the loop resumes at `done`; an interrupted write is retried, while
    // a zero or failed write stops the loop and the short count fails the save.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    // fsync puts the data on disk before the rename makes it visible. errno is captured before
    // close, so the reported cause is the write or fsync one; close still runs on failure.
    bool ok = done == text.size() && ::fsync(fd) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path_.c_str()) != 0) {
        saved = errno;
        ok = false;
    }
    // On any failure the temporary file is removed and the old registry file is left as it was.
    if (!ok) {
        ::unlink(temp.c_str());
        error = "cannot write the registry " + path_ + ": " + std::strerror(saved);
        return false;
    }
    return true;
}

std::optional<std::string> Registry::QueryString(std::string_view keyPath, std::string_view name) const
{
    // Path parts match without regard to ASCII case, and an empty path finds the root itself.
    const RegistryKey* key = root_.FindPath(keyPath);
    if (!key)
        return std::nullopt;
    const RegistryValue* v = key->Value(name);
    if (!v)
        return std::nullopt;
    // Values of both types are stored as text, so a Dword comes back as its decimal text.
    return v->data;
}

std::optional<std::string> registry_inproc_server(const Registry& registry, const CLSID& clsid)
{
    // The braced GUID text becomes one path part, CLSID\{...}\InprocServer32, and that key's
    // default value is read.
    return registry.QueryString("CLSID\\" + guid_to_string(clsid) + "\\InprocServer32");
}

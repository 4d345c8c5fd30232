/*
 * Helpers for the browser tests: shell commands, in-process registration of the control, decoded
 * PNG snapshots, and the BrowserPageTest fixture. The fixture creates its temporary folder on the
 * first Folder() call. Write, WriteBytes, Track, MakeFolder and Snapshot record each path they
 * touch so that TearDown can remove it. Open must come before Embed, Lines, Script and Snapshot,
 * since those use the browser it builds.
 */
#include "BrowserPage.h"

#include <dlfcn.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/com/ClassFactory.h"

CommandResult run_command(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    // A shell that cannot be started answers exitCode -1 and no output.
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int status = ::pclose(pipe);
    // A command ended by a signal gives -1, not its signal number.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void register_control(const std::string& registry, const std::string& library)
{
    ::setenv("VANTRI_REGISTRY", registry.c_str(), 1);
    // The handle is never closed, so the library stays loaded for the rest of the process.
    void* loaded = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    // ASSERT_* returns from this void function on failure; the calling test goes on unless it
    // checks for a fatal failure.
    ASSERT_NE(loaded, nullptr) << ::dlerror();
    auto reg = reinterpret_cast<DllRegisterServerFunc>(::dlsym(loaded, kDllRegisterServerName));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
}

bool PngPixels::Read(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Set after begin_read, this makes libpng convert any PNG to 8-bit RGBA, 4 bytes a pixel: 160
    // x 120 gives 76800 bytes.
    png.format = PNG_FORMAT_RGBA;
    width = int(png.width);
    height = int(png.height);
    rgba.assign(PNG_IMAGE_SIZE(png), 0);
    // Stride 0 packs rows at width * 4 bytes, which At assumes.
    bool ok = png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

int PngPixels::CountOtherThanCorner() const
{
    // An unread image counts 0 and never touches rgba.
    if (width <= 0 || height <= 0)
        return 0;
    const std::uint8_t* corner = At(0, 0);
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = At(x, y);
            // Alpha is ignored. Against a corner of (32,48,64), the pixel (40,56,72) differs by 24
            // and is not counted; (40,56,73) differs by 25 and is.
            if (std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 24)
                ++n;
        }
    return n;
}

void BrowserPageTest::TearDown()
{
    // The browser is destroyed before the files of its folder are removed.
    browser.reset();
    for (const std::string& f : m_files)
        ::unlink(f.c_str());
    // Reverse order removes nested subfolders before their parents; rmdir fails on a folder that
    // still holds anything.
    for (auto f = m_folders.rbegin(); f != m_folders.rend(); ++f)
        ::rmdir(f->c_str());
    if (!m_folder.empty())
        ::rmdir(m_folder.c_str());
}

const std::string& BrowserPageTest::Folder() const
{
    if (m_folder.empty()) {
        // mkdtemp fills in the X's and creates the folder with mode 0700. On failure m_folder
        // stays empty and the next call tries again.
        char dir[] = "/tmp/vt-browser-e2e-XXXXXX";
        if (::mkdtemp(dir))
            m_folder = dir;
    }
    return m_folder;
}

void BrowserPageTest::MakeFolder(const std::string& name)
{
    // Only a folder this call created is recorded, so a folder that was already there is left at
    // TearDown.
    if (::mkdir(Path(name).c_str(), 0700) == 0)
        m_folders.push_back(Path(name));
}

void BrowserPageTest::Write(const std::string& name, const std::string& text)
{
    // The path is recorded even when the write failed.
    std::ofstream(Path(name), std::ios::binary) << text;
    m_files.push_back(Path(name));
}

void BrowserPageTest::WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    m_files.push_back(Path(name));
}

CBrowser& BrowserPageTest::Open(const std::string& page, int width, int height)
{
    BrowserConfig config;
    config.width = width;
    config.height = height;
    return Open(page, config);
}

CBrowser& BrowserPageTest::Open(const std::string& page, BrowserConfig config)
{
    Write("page.js", page);
    config.pageScript = Path("page.js");
    config.baseFolder = Folder();
    config.headless = true;
    // The old browser goes before the new one is built, so two never exist at once.
    browser.reset();
    browser = std::make_unique<CBrowser>(config);
    std::string error;
    // A failed open is reported, but the browser is still returned.
    EXPECT_TRUE(browser->Open(error)) << error;
    return *browser;
}

int BrowserPageTest::Embed(const std::string& source, const std::vector<std::pair<std::string, std::string>>& params,
                           const std::string& jsName)
{
    std::string error;
    int index = browser->Embed(source, params, jsName, error);
    EXPECT_GE(index, 0) << error;
    return index;
}

std::vector<std::string> lines_with_prefix(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& l : log)
        if (l.compare(0, prefix.size(), prefix) == 0)
            out.push_back(l.substr(prefix.size()));
    return out;
}

std::vector<std::string> BrowserPageTest::Lines(const std::string& prefix) const
{
    return lines_with_prefix(browser->GetLog(), prefix);
}

void BrowserPageTest::Script(const std::string& code)
{
    std::string error;
    EXPECT_TRUE(browser->RunScript(code, &error)) << code << ": " << error;
}

PngPixels BrowserPageTest::Snapshot()
{
    PngPixels pixels;
    std::string error;
    const std::string path = Path("snapshot.png");
    // Recorded before writing, so a partial file is still removed.
    m_files.push_back(path);
    EXPECT_TRUE(browser->WriteSnapshot(path, error)) << error;
    EXPECT_TRUE(pixels.Read(path));
    return pixels;
}

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browser/Browser.h"

// A decoded PNG file, RGBA rows from the top.
struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool Read(const std::string& path);
    const std::uint8_t* At(int x, int y) const { return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]; }
    // How many pixels differ from the top-left one (the background) by more than a little.
    int CountOtherThanCorner() const;
};

// A command run through the shell, with its exit code and its output (stdout and stderr).
struct CommandResult {
    int exitCode = -1;
    std::string output;
};
CommandResult run_command(const std::string& command);

// Points VANTRI_REGISTRY at `registry` and registers the control library at `library` into it, as
// vantri-regsvr does; fails the test when it cannot.
void register_control(const std::string& registry, const std::string& library);

// The lines of a log that begin with `prefix`, the prefix removed.
std::vector<std::string> lines_with_prefix(const std::vector<std::string>& log, const std::string& prefix);

// A page folder in a private temporary folder, played by the browser library in-process with
// the real plug-in library on the headless backend and its virtual clock.
class BrowserPageTest : public ::testing::Test {
protected:
    void TearDown() override;

    std::string Path(const std::string& name) const { return Folder() + "/" + name; }
    const std::string& Folder() const;
    void Write(const std::string& name, const std::string& text);
    void WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes);
    // A subfolder of the page folder, removed after the files.
    void MakeFolder(const std::string& name);
    // A file that something else writes into the folder, removed with it.
    void Track(const std::string& name) { m_files.push_back(Path(name)); }

    // Opens the browser with page.js holding the page script.
    CBrowser& Open(const std::string& page, int width = 160, int height = 120);
    CBrowser& Open(const std::string& page, BrowserConfig config);
    // Embeds the source and fails the test when it is refused.
    int Embed(const std::string& source, const std::vector<std::pair<std::string, std::string>>& params = {},
              const std::string& jsName = "player");

    // The log lines with this prefix, the prefix removed.
    std::vector<std::string> Lines(const std::string& prefix) const;
    // The page's console lines.
    std::vector<std::string> Console() const { return Lines("console: "); }
    // Runs page code that must not fail.
    void Script(const std::string& code);
    // A snapshot of the last plug-in window, decoded.
    PngPixels Snapshot();

    std::unique_ptr<CBrowser> browser;

private:
    mutable std::string m_folder;
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;
};

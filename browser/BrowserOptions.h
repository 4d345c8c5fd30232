#pragma once

#include <string>
#include <utility>
#include <vector>

// The command line of vantri-browser.
struct BrowserOptions {
    std::string source;
    std::string pageScript;
    std::vector<std::pair<std::string, std::string>> params;
    int width = 640;
    int height = 480;
    bool headless = false;
    long timeMs = -1; // -1: the default (5000 headless, until the window closes otherwise)
    std::string snapshot;
    bool log = false;
    std::string plugin;
    bool help = false;
};

// False with a message in error for a bad option or a missing source.
bool browser_parse_options(int argc, const char* const argv[], BrowserOptions& options, std::string& error);
const char* browser_usage();

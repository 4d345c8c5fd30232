#pragma once

#include <string>
#include <utility>
#include <vector>

// The command line of vantri-browser, with the settings its environment gives.
struct BrowserOptions {
    std::string source;
    std::string pageScript;
    bool pageGiven = false; // --page given; otherwise the page script beside the source is taken
    std::vector<std::pair<std::string, std::string>> params;
    int width = 640;
    int height = 480;
    bool headless = false;
    long timeMs = -1; // -1: the default (5000 headless, until the window closes otherwise)
    long scriptLimitMs = 10000; // how long one entry into a page script may run (real time)
    long scriptMemoryMb = 256;  // how much memory the page's scripts may hold
    long imageBudgetMb = 0;     // the images' memory budget of the process; 0: its default
    long pageMemoryMb = 256;    // the page's memory budget (documents, texts, timers, instances)
    long heapLimitMb = 4096;    // the heap the process may hold before the run ends (0: none)
    std::string snapshot;
    bool log = false;
    std::string plugin;
    bool help = false;
    bool version = false;
};

// Reads the settings of the environment (VANTRI_SCRIPT_LIMIT, VANTRI_IMAGE_BUDGET_MB ...) and then
// the command line, whose options win. False with a message in error for a bad option, a bad
// setting or a missing source; every value is read and refused the same way ("--time needs
// milliseconds from 0 to 86400000, not 1.5"). Options take their value as the next argument or
// joined ("--time=3000"); "--" ends the options.
bool browser_parse_options(int argc, const char* const argv[], BrowserOptions& options, std::string& error);
const char* browser_usage();
// Where a command line that was refused finds the usage, to follow its error.
const char* browser_usage_pointer();
// "vantri-browser VERSION", one line.
const char* browser_version();

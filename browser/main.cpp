#include <cstdio>
#include <new>

#include "browser/BrowserMain.h"

int main(int argc, char** argv)
{
    // The player says where the memory ran out for what the source asked; this is the last
    // stand for what the browser itself could not get: a message and a failed run, not a signal.
    try {
        return browser_main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("vantri-browser: the memory ran out\n", stderr);
        return 1;
    }
}

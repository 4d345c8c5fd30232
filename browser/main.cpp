#include <cstdio>

#include "browser/BrowserMain.h"

int main(int argc, char** argv)
{
    return browser_main(argc, argv);
}

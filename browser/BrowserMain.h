#pragma once

// The program vantri-browser: parses the command line, opens the page, plays the source and
// writes the snapshot. Answers the exit status.
int browser_main(int argc, const char* const argv[]);

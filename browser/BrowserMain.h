#pragma once

// The program vantri-browser: parses the command line, opens the page, plays the source and
// writes the snapshot. Answers the exit status.
int browser_main(int argc, const char* const argv[]);

// Sets the C library's allocator up for a process that draws frames for a long time: freed memory
// stays with the process instead of going back to the system after every frame.
void browser_set_up_allocator();

#pragma once

#include <iosfwd>

// vantri-regsvr [-u] LIB: loads the in-process server LIB and asks it to register (or, with -u,
// unregister) itself in the file registry (VANTRI_REGISTRY, else the user's). Answers the exit
// code: 0 done, 1 failed (the reason on `err`), 2 wrong usage.
int regsvr_main(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

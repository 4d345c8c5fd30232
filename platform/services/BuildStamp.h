#pragma once

// The stamp of the build: a text that the services library and the control library of one build
// share, and no other build's do. A library that runs on the services of another build calls
// code whose layout it does not know, so a container hosts only a control library carrying the
// stamp of its own services, and the control checks it too.

// The name under which a control library exports its stamp, a NUL-terminated text (data, so
// that reading it calls none of the library's functions).
constexpr const char* kBuildStampExportName = "VantriBuildStamp";

// The stamp of the services library in this process.
const char* services_build_stamp();

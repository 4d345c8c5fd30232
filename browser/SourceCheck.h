#pragma once

#include <string>

// Whether the plug-in can show a source file, as the browser tells before it reports the page
// loaded: an ".xml" file must be a well-formed document whose root element is a Scene, a ".vtz"
// file a binary model (its data, gzip-compressed or not, start with the model tag "KQEM"), and
// nothing else is a scene. The plug-in stays silent about most of these, so without this check a
// failed source would look like an empty scene. Answers the empty text when the file can be
// shown, else the reason, naming the file by name (what the user or the page called it).
std::string browser_check_source(const std::string& path, const std::string& name);

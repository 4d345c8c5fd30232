#pragma once

#include <string>

// text as a JavaScript string literal in double quotes: backslashes, quotes, line breaks and
// U+2028/U+2029 escaped.
std::string page_js_string(const std::string& text);

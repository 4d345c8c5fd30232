#pragma once

#include <string>
#include <string_view>

// Texts placed inside a page-script string literal are escaped so that they stay one literal,
// whatever they hold: backslash, both quotes, line breaks, U+2028/U+2029 and other control
// characters. Handler names are page code and are never passed through here.
std::string script_escape_js(std::string_view text);
void script_append_escaped(std::string& out, std::string_view text);

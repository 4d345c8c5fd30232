#pragma once

#include <functional>
#include <string>

// Maps a URL that a page gives (a data island's src or load, a download) to a local file under
// the page's folder; false with the reason in why when it is refused. The browser supplies it, so
// every way a page reads a file is confined the same way.
using PageUrlResolver = std::function<bool(const std::string& url, std::string& path, std::string& why)>;

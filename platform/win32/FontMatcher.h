#pragma once

#include <string>

struct _FcConfig;

// What a font request was matched to.
struct FontMatch {
    std::string file; // from fontconfig's own list of installed fonts, never from the request
    int index = 0;    // face within the file
    std::string family;
    std::string style;
    bool embolden = false; // asked for bold, the face is not bold
    bool oblique = false;  // asked for italic or oblique, the face is upright
};

// Finds an installed scalable face for a family, weight and slant through fontconfig. A family
// that is not installed ("Arial" on most systems) gets what fontconfig substitutes for it, in the
// end the default sans-serif face. The family name is only ever a value to match against
// installed families: it is never read as a file name or as a fontconfig pattern text.
class CFontMatcher {
public:
    CFontMatcher();
    ~CFontMatcher();
    CFontMatcher(const CFontMatcher&) = delete;
    CFontMatcher& operator=(const CFontMatcher&) = delete;

    // weight in Win32 units (400 normal, 700 bold); pitchAndFamily chooses the generic family
    // when the name is empty. forceSynthesis matches the upright regular face and synthesises.
    bool Match(const std::string& family, int weight, bool italic, unsigned pitchAndFamily, bool forceSynthesis,
               FontMatch& out);

private:
    _FcConfig* m_config = nullptr;
};

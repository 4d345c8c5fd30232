#pragma once

#include <string>

// The prolog of a "billion laughs" document with a Scene root: each entity l1..l9 is ten of the
// one before, so "&l9;" would expand to 10^9 copies of l0's twelve characters.
inline std::string billion_laughs_prolog()
{
    std::string prolog = "<?xml version=\"1.0\"?>\n<!DOCTYPE Scene [\n<!ENTITY l0 \"lollollollol\">\n";
    for (int i = 1; i <= 9; ++i) {
        prolog += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            prolog += "&l" + std::to_string(i - 1) + ";";
        prolog += "\">\n";
    }
    return prolog + "]>\n";
}

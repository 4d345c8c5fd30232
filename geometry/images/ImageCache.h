#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/images/CachedImage.h"

// Decoded texture images, shared by the URL under which they were requested. An entry lives while
// a holder keeps a reference to it (CImageRef); entries that nobody keeps are freed before a new
// image is decoded, so their bytes go back to the image budget.
class CImageCache {
public:
    CImageCache();
    CImageCache(const CImageCache&) = delete;
    CImageCache& operator=(const CImageCache&) = delete;
    virtual ~CImageCache();

    // A reference to the entry held under name, else to the local file decoded into a new entry;
    // empty for an empty name, or when there is no entry and the file is empty, cannot be decoded
    // or passes the image budget (nothing is kept then).
    CImageRef Acquire(const std::string& name, const std::string& file);
    // Whether a holder keeps the image held under name.
    bool Holds(const std::string& name) const;
    // Frees the entries that no holder keeps; how many.
    int ReleaseUnused();
    int GetCount() const { return int(m_entries.size()); }

private:
    std::vector<std::unique_ptr<CCachedImage>> m_entries;
};

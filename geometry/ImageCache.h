#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/CachedImage.h"

// Decoded texture images, shared by the URL under which they were requested. Entries live as long
// as the cache.
class CImageCache {
public:
    CImageCache();
    CImageCache(const CImageCache&) = delete;
    CImageCache& operator=(const CImageCache&) = delete;
    virtual ~CImageCache();

    // The entry held under name (one more reference), else the local file decoded into a new
    // entry; null for an empty name, or when there is no entry and the file is empty or cannot be
    // decoded (nothing is kept then).
    CCachedImage* Acquire(const std::string& name, const std::string& file);
    int GetCount() const { return int(m_entries.size()); }

private:
    std::vector<std::unique_ptr<CCachedImage>> m_entries;
};

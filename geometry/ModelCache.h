#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/CachedModel.h"

// Loaded binary models, shared by the URL under which they were requested. Entries live as long as
// the cache.
class CModelCache {
public:
    // Side of procedural texture images of the models this cache loads.
    static constexpr int TEXTURE_RESOLUTION = 128;

    CModelCache();
    CModelCache(const CModelCache&) = delete;
    CModelCache& operator=(const CModelCache&) = delete;
    virtual ~CModelCache();

    // The model held under name (one more reference), else the local file loaded into a new entry
    // (an unreadable file is kept as an empty model); null for an empty name, or when there is no
    // entry and the file is empty.
    CQEMReader* Acquire(const std::string& name, const std::string& file);
    int GetCount() const { return int(m_entries.size()); }
    const CCachedModel* GetEntry(int n) const;

private:
    std::vector<std::unique_ptr<CCachedModel>> m_entries;
};

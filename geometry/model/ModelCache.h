#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/model/CachedModel.h"

// Loaded binary models, shared by the URL under which they were requested. A model lives while a
// holder keeps it; entries whose model has gone are dropped before a new model is loaded, so a page
// that shows one model after another keeps only those in use, and their images' bytes.
class CModelCache {
public:
    // Side of procedural texture images of the models this cache loads.
    static constexpr int TEXTURE_RESOLUTION = 128;

    CModelCache();
    CModelCache(const CModelCache&) = delete;
    CModelCache& operator=(const CModelCache&) = delete;
    virtual ~CModelCache();

    // The model held under name, else the local file loaded into a new entry (an unreadable file
    // is kept as an empty model), charging the account (the work budget of the scene it is read
    // for, CQEMReader::SetWorkAccount) when one is given; null for an empty name, or when no holder
    // keeps the name's model and the file is empty. The caller holds the model by keeping the
    // pointer.
    std::shared_ptr<CQEMReader> Acquire(const std::string& name, const std::string& file,
                                        const std::shared_ptr<CWorkBudget>& account = nullptr);
    // Whether a holder keeps the model held under name.
    bool Holds(const std::string& name) const;
    // Drops the entries whose model no holder keeps; how many.
    int ReleaseUnused();
    // How many of the cache's models a holder keeps.
    int GetCount() const;
    // Entries in the order they were loaded, those whose model has gone included.
    const CCachedModel* GetEntry(int n) const;

private:
    std::vector<std::unique_ptr<CCachedModel>> m_entries;
};

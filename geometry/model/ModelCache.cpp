/*
 * Shares loaded models by name. Acquire first looks for an entry under the name whose GetModel
 * still yields a model. Failing that, it drops every entry no holder keeps, then loads the file
 * into a new CQEMReader and records it beside the name. The cache itself keeps the returned shared
 * pointer only inside CCachedModel, so a model lives while callers keep it, and GetCount and Holds
 * count just those.
 */
#include "geometry/model/ModelCache.h"

#include <algorithm>

CModelCache::CModelCache() = default;

CModelCache::~CModelCache() = default;

std::shared_ptr<CQEMReader> CModelCache::Acquire(const std::string& name, const std::string& file,
                                                 const std::shared_ptr<CWorkBudget>& account)
{
    if (name.empty())
        return nullptr;
    // A name can have several entries once older models are gone. Entries whose GetModel is null
    // are skipped, and the first live one is returned.
    for (auto& entry : m_entries) {
        if (entry->GetName() != name)
            continue;
        if (std::shared_ptr<CQEMReader> model = entry->GetModel())
            return model;
    }
    if (file.empty())
        return nullptr;
    // Pruning before every load keeps dead entries from piling up. A name whose model died gets a
    // fresh entry rather than the old one back.
    ReleaseUnused();
    // Allocated apart from the shared count, so that the entry's weak reference keeps no memory of
    // a gone model.
    std::shared_ptr<CQEMReader> model = std::make_unique<CQEMReader>(file.c_str(), TEXTURE_RESOLUTION, account);
    // The parsed model no longer needs its file image, so only the meshes stay in memory while
    // callers hold the model.
    model->ReleaseFileBuffer();
    m_entries.push_back(std::make_unique<CCachedModel>(name, model));
    return model;
}

bool CModelCache::Holds(const std::string& name) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&name](const auto& e) { return e->GetName() == name && e->GetRefCount() > 0; });
}

int CModelCache::ReleaseUnused()
{
    const auto unused = [](const std::unique_ptr<CCachedModel>& e) { return e->GetRefCount() == 0; };
    // remove_if moves the kept entries to the front in their order. Everything from first to the
    // end is dead, so with 5 entries of which 2 are dead, freed is 2.
    const auto first = std::remove_if(m_entries.begin(), m_entries.end(), unused);
    const int freed = int(m_entries.end() - first);
    m_entries.erase(first, m_entries.end());
    return freed;
}

int CModelCache::GetCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->GetRefCount() > 0; }));
}

const CCachedModel* CModelCache::GetEntry(int n) const
{
    // Indices count dead entries too, so an index in range may return an entry whose model is
    // gone.
    if (n < 0 || n >= int(m_entries.size()))
        return nullptr;
    return m_entries[std::size_t(n)].get();
}

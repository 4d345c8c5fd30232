#include "geometry/ModelCache.h"

CModelCache::CModelCache() = default;

CModelCache::~CModelCache() = default;

CQEMReader* CModelCache::Acquire(const std::string& name, const std::string& file)
{
    if (name.empty())
        return nullptr;
    for (auto& entry : m_entries) {
        if (entry->GetName() == name) {
            entry->AddRef();
            return entry->GetModel();
        }
    }
    if (file.empty())
        return nullptr;
    auto model = std::make_unique<CQEMReader>(file.c_str(), TEXTURE_RESOLUTION);
    model->ReleaseFileBuffer();
    m_entries.push_back(std::make_unique<CCachedModel>(name, std::move(model)));
    return m_entries.back()->GetModel();
}

const CCachedModel* CModelCache::GetEntry(int n) const
{
    if (n < 0 || n >= int(m_entries.size()))
        return nullptr;
    return m_entries[std::size_t(n)].get();
}

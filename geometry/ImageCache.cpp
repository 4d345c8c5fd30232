#include "geometry/ImageCache.h"

CImageCache::CImageCache() = default;

CImageCache::~CImageCache() = default;

CCachedImage* CImageCache::Acquire(const std::string& name, const std::string& file)
{
    if (name.empty())
        return nullptr;
    for (auto& entry : m_entries) {
        if (entry->GetName() == name) {
            entry->AddRef();
            return entry.get();
        }
    }
    if (file.empty())
        return nullptr;
    auto entry = std::make_unique<CCachedImage>();
    if (!entry->Decode(file))
        return nullptr;
    entry->SetName(name);
    entry->AddRef();
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

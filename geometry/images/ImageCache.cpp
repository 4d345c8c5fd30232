/*
 * Owns the decoded images in a vector searched linearly by name. Acquire reuses a matching entry
 * or decodes a new one, and ReleaseUnused erases the entries whose reference count is zero.
 */
#include "geometry/images/ImageCache.h"

#include <algorithm>

CImageCache::CImageCache() = default;

CImageCache::~CImageCache() = default;

CImageRef CImageCache::Acquire(const std::string& name, const std::string& file)
{
    if (name.empty())
        return {};
    for (auto& entry : m_entries)
        if (entry->GetName() == name)
            return CImageRef(entry.get());
    if (file.empty())
        return {};
    // Frees unheld entries first, so their bytes are back in the budget before Decode charges the
    // new image.
    ReleaseUnused();
    auto entry = std::make_unique<CCachedImage>();
    if (!entry->Decode(file))
        return {};
    entry->SetName(name);
    m_entries.push_back(std::move(entry));
    return CImageRef(m_entries.back().get());
}

bool CImageCache::Holds(const std::string& name) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&name](const auto& e) { return e->GetName() == name && e->GetRefCount() > 0; });
}

int CImageCache::ReleaseUnused()
{
    const auto unused = [](const std::unique_ptr<CCachedImage>& e) { return e->GetRefCount() == 0; };
    // remove_if moves the held entries forward; the tail it leaves is what gets counted and
    // erased.
    const auto first = std::remove_if(m_entries.begin(), m_entries.end(), unused);
    const int freed = int(m_entries.end() - first);
    m_entries.erase(first, m_entries.end());
    return freed;
}

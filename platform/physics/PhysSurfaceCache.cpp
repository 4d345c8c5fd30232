#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <tuple>

#include "platform/physics/PhysicsKit.h"

struct CPhysSurfaceCache::Impl {
    enum Kind { BOX, CYLINDER };
    using Key = std::tuple<int, double, double, double>;

    template <class Make>
    std::shared_ptr<CPhysSurface> Find(const Key& key, Make make)
    {
        // A NaN orders against nothing and would break the map: such sizes are made (and fail)
        // without it.
        if (!std::isfinite(std::get<1>(key)) || !std::isfinite(std::get<2>(key)) || !std::isfinite(std::get<3>(key)))
            return make();
        auto found = surfaces.find(key);
        if (found != surfaces.end())
            if (auto surface = found->second.lock())
                return surface;
        std::shared_ptr<CPhysSurface> surface = make();
        if (!surface)
            return nullptr;
        surfaces[key] = surface;
        // Entries of surfaces that went are dropped now and then, so the map stays about as large
        // as the set of sizes in use.
        if (surfaces.size() >= 2 * pruneAt) {
            std::erase_if(surfaces, [](const auto& entry) { return entry.second.expired(); });
            pruneAt = std::max<std::size_t>(surfaces.size(), 64);
        }
        return surface;
    }

    std::map<Key, std::weak_ptr<CPhysSurface>> surfaces;
    std::size_t pruneAt = 64;
};

CPhysSurfaceCache::CPhysSurfaceCache() : m_impl(std::make_unique<Impl>()) {}

CPhysSurfaceCache::~CPhysSurfaceCache() = default;

std::shared_ptr<CPhysSurface> CPhysSurfaceCache::Box(const PhysVec3& halfExtents)
{
    const Impl::Key key{Impl::BOX, std::fabs(halfExtents[0]), std::fabs(halfExtents[1]), std::fabs(halfExtents[2])};
    return m_impl->Find(key, [&] { return CPhysSurface::Box(halfExtents); });
}

std::shared_ptr<CPhysSurface> CPhysSurfaceCache::Cylinder(double radius, double length)
{
    const Impl::Key key{Impl::CYLINDER, std::fabs(radius), std::fabs(length), 0.0};
    return m_impl->Find(key, [&] { return CPhysSurface::Cylinder(radius, length); });
}

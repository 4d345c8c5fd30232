// The finishing steps that give a scene a Limit box and a camera when its document brought none.

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/geoms/Geom.h"
#include "core/settings/Limit.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"

namespace {

bool finite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

void CScene::AddAutomaticLimit()
{
    bool any = false;
    Point lo, hi; // the empty box keeps its corners at the origin
    auto extend = [&](const Point& p) {
        if (!any) {
            lo = hi = p;
            any = true;
            return;
        }
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    };
    for (const auto& solid : m_solids) {
        CGeom* geometry = solid->GetGeometry();
        if (!geometry)
            continue;
        const BoundingBox box = geometry->GetBoundingBox();
        const Point position = solid->GetPosition();
        Point min = box.min, max = box.max;
        min += position;
        max += position;
        // A geometry without usable bounds (a model not yet arrived, a broken reference) would
        // make the whole box unusable.
        if (!finite(min) || !finite(max))
            continue;
        extend(min);
        extend(max);
    }
    Point grow = hi;
    grow -= lo;
    grow *= 0.4f;
    auto limit = std::make_unique<CLimit>();
    limit->SetName("limit");
    Point min = lo, max = hi;
    min -= grow;
    max += grow;
    limit->SetMin(min);
    limit->SetMax(max);
    AddSetting(std::move(limit)); // refused (and deleted) only when a setting is named "limit"
}

void CScene::AddDefaultCamera()
{
    auto camera = std::make_unique<CSolidCamera>("cam", this);
    for (const auto& setting : m_settings) {
        if (!setting->IsKind(KIND_LIMIT))
            continue;
        const auto& limit = static_cast<const CLimit&>(*setting);
        Point centre = limit.GetMin();
        centre += limit.GetMax();
        centre *= 0.5f;
        Point eye = limit.GetMax();
        eye += limit.GetMax();
        eye -= centre;
        camera->SetPosition(eye);
        camera->SetTargetPoint(centre);
        camera->SetOrientation(Point(0.0f, 1.0f, 0.0f));
        camera->SetFixed(true);
    }
    AddSolid(std::move(camera));
}

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/EventTarget.h"

class CSolid;

// The world: solids, scene-wide forces, settings, events and the simulation clock.
class CScene : public CEventTarget {
public:
    CScene();
    ~CScene() override;

    // Gives the solid the next picking id and takes it.
    void AddSolid(std::unique_ptr<CSolid> solid);
    CSolid* GetSolid(int i) const;
    int GetSolidCount() const { return int(m_solids.size()); }
    // The first solid of that exact name; null for a null name or none.
    CSolid* FindSolid(const char* name) const;
    // Any element of the scene by name: the scene itself, then what it owns.
    CSceneElement* FindElement(const char* name);

protected:
    std::int32_t m_nextObjectId = 1;
    std::vector<std::unique_ptr<CSolid>> m_solids;
};

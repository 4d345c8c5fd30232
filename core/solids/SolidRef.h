#pragma once

#include <functional>
#include <utility>

#include "core/solids/Solid.h"
#include "core/solids/SolidObserver.h"

// A pointer to a solid that it does not own and that turns null when the solid goes, after the
// holder's own action if it gave one (a spring lets go of its kit spring): the observer pointer
// of OpenSceneGraph. It registers with the solid it points at and deregisters when it changes or
// goes, so the solid's removal costs what its own holders cost, whatever the scene's size. Not
// copyable: every holder keeps its own registration.
template <class T>
class CSolidRef final : private CSolidObserver {
public:
    CSolidRef() = default;
    explicit CSolidRef(std::function<void()> onGoing) : m_onGoing(std::move(onGoing)) {}
    CSolidRef(const CSolidRef&) = delete;
    CSolidRef& operator=(const CSolidRef&) = delete;
    ~CSolidRef() { Reset(); }

    CSolidRef& operator=(T* solid)
    {
        Set(solid);
        return *this;
    }
    void Set(T* solid)
    {
        if (solid == m_solid)
            return;
        Reset();
        m_solid = solid;
        if (m_solid)
            static_cast<CSolid*>(m_solid)->AddObserver(*this);
    }
    void Reset()
    {
        if (m_solid)
            static_cast<CSolid*>(m_solid)->RemoveObserver(*this);
        m_solid = nullptr;
    }
    T* Get() const { return m_solid; }
    operator T*() const { return m_solid; }
    T* operator->() const { return m_solid; }

private:
    void OnSolidGoing(CSolid&) override
    {
        m_solid = nullptr;
        if (m_onGoing)
            m_onGoing();
    }

    T* m_solid = nullptr;
    std::function<void()> m_onGoing;
};

#pragma once

#include <cstddef>

class CSolid;

// Told by a solid just before it goes: taken out of its scene (CScene::RemoveSolid) or deleted
// with it. Whoever keeps a pointer to a solid that it does not own registers with that solid
// (CSolid::AddObserver) and lets go of the pointer here, so that removing a solid never walks the
// scene to find who points at it. A told observer is no longer registered; an observer that goes
// before the solid deregisters (CSolid::RemoveObserver). CSolidRef does both for a plain pointer.
// An observer is registered with one solid at a time, which keeps its place in the solid's list,
// so registering and deregistering cost the same however many hold the solid (an anchor that a
// thousand springs hold).
class CSolidObserver {
public:
    virtual void OnSolidGoing(CSolid& solid) = 0;

protected:
    CSolidObserver() = default;
    CSolidObserver(const CSolidObserver&) = default;
    CSolidObserver& operator=(const CSolidObserver&) = default;
    ~CSolidObserver() = default;

private:
    friend class CSolid;
    std::size_t m_observerSlot = 0;  // in the list of the solid it is registered with
};

#pragma once

#include <memory>
#include <utility>

// Owner of a part of a shape record whose type belongs to a higher layer (the NURBS surface, the
// adjacency tables, a procedural texture). The release function is captured where the part is
// made, so the record can be destroyed anywhere without seeing the part's full type.
template <class T>
struct MeshPartDeleter {
    void (*release)(T*) = nullptr;
    void operator()(T* p) const
    {
        if (release)
            release(p);
    }
};

template <class T>
using MeshPart = std::unique_ptr<T, MeshPartDeleter<T>>;

// Call where T is complete.
template <class T, class... Args>
MeshPart<T> make_mesh_part(Args&&... args)
{
    return MeshPart<T>(new T(std::forward<Args>(args)...), MeshPartDeleter<T>{[](T* p) { delete p; }});
}

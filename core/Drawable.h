#pragma once

#include <string>

class CGeom;

// The renderer's drawing data of one geometry element (display lists, vertex arrays).
class CDrawable {
public:
    CDrawable() = default;
    CDrawable(const CDrawable&) = delete;
    CDrawable& operator=(const CDrawable&) = delete;
    virtual ~CDrawable();

    virtual void ApplyDeformers();
    // Builds the drawing data; returns the triangle count.
    virtual int Build() = 0;
    virtual void Draw() = 0;

    CGeom* GetElement() const { return m_element; }
    void SetElement(CGeom* element) { m_element = element; }
    int GetTriangleCount() const { return m_triangleCount; }
    // Why the last Build left the drawable empty for want of memory ("the memory ran out while
    // ..."); empty when it did not. Whoever builds it says it.
    const std::string& GetBuildFailure() const { return m_buildFailure; }

protected:
    int m_triangleCount = 0;
    CGeom* m_element = nullptr; // not owned
    std::string m_buildFailure;
};

#pragma once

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

protected:
    int m_triangleCount = 0;
    CGeom* m_element = nullptr; // not owned
};

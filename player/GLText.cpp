#include "player/GLText.h"

#include <GL/gl.h>

#include <string>

#include "core/text/GeomText.h"
#include "core/text/TextMesh.h"
#include "player/GLResourceCache.h"

namespace {

// Whether the three indices from i all name points of the list; a broken triangle is left out
// whole, so that the ones after it keep their corners.
bool valid_triangle(const TextTriangleList& list, std::size_t i)
{
    for (std::size_t k = 0; k < 3; ++k) {
        const int index = list.indices[i + k];
        if (index < 0 || index >= list.PointCount())
            return false;
    }
    return true;
}

void vertex(const TextTriangleList& list, std::size_t i, float dz)
{
    const Point& p = list.points[std::size_t(list.indices[i])];
    glVertex3f(p.x, p.y, p.z + dz);
}

void cap_triangles(const TextTriangleList& caps, float dz)
{
    for (std::size_t i = 0; i + 2 < caps.indices.size(); i += 3) {
        if (!valid_triangle(caps, i))
            continue;
        for (std::size_t k = 0; k < 3; ++k)
            vertex(caps, i + k, dz);
    }
}

// The facing of the caps: +1 when their triangles run counter-clockwise seen from +z. The cap
// normal must agree with the winding, so that two-sided lighting lights the side being looked at
// from either side of the text.
float cap_facing(const TextTriangleList& caps)
{
    double area = 0.0;
    for (std::size_t i = 0; i + 2 < caps.indices.size(); i += 3) {
        if (!valid_triangle(caps, i))
            continue;
        const Point& a = caps.points[std::size_t(caps.indices[i])];
        const Point& b = caps.points[std::size_t(caps.indices[i + 1])];
        const Point& c = caps.points[std::size_t(caps.indices[i + 2])];
        area += double(b.x - a.x) * double(c.y - a.y) - double(b.y - a.y) * double(c.x - a.x);
    }
    return area > 0.0 ? 1.0f : -1.0f;
}

} // namespace

int CGLText::Build()
{
    const auto* text = dynamic_cast<const CGeomText*>(m_element);
    const CTextMesh* mesh = text ? text->GetTextMesh() : nullptr;
    if (!mesh) {
        m_triangleCount = 0;
        return 0;
    }
    const int caps = mesh->GetCapTriangles().TriangleCount();
    const int sides = mesh->GetSideTriangles().TriangleCount();
    const int triangles = text->GetThickness() > 0.0f ? sides + 2 * caps : caps;
    // Each instance compiles its own list, every corner given on its own: charged first.
    if (!ChargeInstance(1, kCornerWork * std::int64_t(triangles),
                        "the text \"" + std::string(text->GetName() ? text->GetName() : "") + "\"")) {
        AllocateRecords(0);
        m_triangleCount = 0;
        return 0;
    }
    return BuildPrimitive(triangles);
}

void CGLText::CompileGeometry()
{
    const auto* text = dynamic_cast<const CGeomText*>(m_element);
    const CTextMesh* mesh = text ? text->GetTextMesh() : nullptr;
    if (!mesh)
        return;
    const float s = text->GetSize(), t = text->GetThickness();
    const GlyphBounds& box = mesh->GetBounds();
    const TextTriangleList& caps = mesh->GetCapTriangles();
    const TextTriangleList& sides = mesh->GetSideTriangles();
    glPushMatrix();
    glScalef(s, s, 1.0f);
    glTranslatef(-(box.minX + box.maxX) * 0.5f, -(box.minY + box.maxY) * 0.5f, -(box.minZ + box.maxZ) * 0.5f);
    glBegin(GL_TRIANGLES);
    glNormal3f(0.0f, 0.0f, cap_facing(caps));
    cap_triangles(caps, 0.0f);
    if (t > 0.0f) {
        cap_triangles(caps, t);
        for (std::size_t i = 0; i + 2 < sides.indices.size(); i += 3) {
            if (!valid_triangle(sides, i))
                continue;
            const std::size_t triangle = i / 3;
            if (triangle < sides.normals.size()) {
                const Point& n = sides.normals[triangle];
                glNormal3f(n.x, n.y, n.z);
            }
            for (std::size_t k = 0; k < 3; ++k)
                vertex(sides, i + k, 0.0f);
        }
    }
    glEnd();
    glPopMatrix();
}

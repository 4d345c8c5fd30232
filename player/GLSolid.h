#pragma once

#include "core/RenderNode.h"

class CSolid;

// The OpenGL renderer's node of a solid: the solid's object-to-world matrix, at which its geometry
// drawable is drawn.
class CGLSolid : public CObjectNode {
public:
    CGLSolid() = default;
    ~CGLSolid() override;

    // Reads the solid's transform.
    void UpdateTransform() override;
    void DrawAttached() override;
    void SetElement(CSceneObject* element) override;
    // Follows the solid's transform unless the solid is fixed.
    void Update() override;
    // Stores the drawable and, with a solid bound, reads its transform.
    void SetAttached(std::shared_ptr<CDrawable> drawable) override;

    CSolid* GetSolid() const { return m_solid; }
    const float* GetMatrix() const { return m_matrix; }

protected:
    float m_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CSolid* m_solid = nullptr; // the bound element as a solid; not owned
};

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Point.h"
#include "player/GLDrawable.h"

class CQEMReader;
struct Mesh;
struct ShapeGroup;

// The drawable of a GeomURL: the shapes of the bound model (one shape group, or every group of the
// whole model), one record per shape material. A shape with one material is compiled from vertex
// arrays; a shape with several draws each material's triangles with that material.
class CGLModel : public CGLDrawable {
public:
    using CGLDrawable::CGLDrawable;

    int Build() override;
    // Draws nothing for a hidden geometry.
    void Draw() override;
    // Compiles the single-material shapes again with their vertices passed through the owner's
    // deformers.
    void ApplyDeformers() override;

    CQEMReader* GetModel() const { return m_model.get(); }

private:
    // A single-material shape as compiled into its record, for the deformers.
    struct ArrayShape {
        int record;
        int shape;
        Point centre;
        float sScale;
        float tScale;
        bool textured;
    };

    // The group to draw, or null for the whole model (whole = true); null with whole = false when
    // the geometry names a group the model lacks.
    const ShapeGroup* SelectGroup(bool& whole) const;
    // Records the shapes of the groups take: one per material, at least one per shape.
    int CountRecords(const ShapeGroup& group) const;
    // What the instance holds for the group's shapes, in units of work: each record's lists, the
    // triangles and vertices compiled into them, the vertex copies of the owner's deformers, and
    // the animation's commands, which every draw of the instance walks.
    std::int64_t InstanceWork(const ShapeGroup& group) const;
    void BuildShapeGroup(const ShapeGroup& group, const Point& centre, const Point& scale, int& record);
    // The geometry list of a single-material shape from vertex arrays.
    void CompileArrays(const ArrayShape& shape, const float* vertices);
    // The triangle indices of a shape when they all name its vertices; null otherwise.
    const int* CheckedTriangles(int shape);

    // Held while the records draw from it: their textures are made from its images.
    std::shared_ptr<CQEMReader> m_model;
    std::vector<ArrayShape> m_arrayShapes;
    std::vector<float> m_deformed[2];
};

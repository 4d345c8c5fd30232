#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Point.h"
#include "player/GLDrawable.h"
#include "player/GLResourceCache.h"

class CQEMReader;
struct Mesh;
struct ShapeGroup;

// The drawable of a GeomURL: the shapes of the bound model (one shape group, or every group of the
// whole model), one record per shape material. The whole instance is compiled into the first
// record's lists, each material's state before its triangles (a shape with one material from its
// vertex arrays, each material of a shape with several from its own triangles): Mesa keeps small
// lists in one store that it searches from its start for each new one, so that a list a material
// took a time growing with every list before it (one triangle of 300,000 materials: 95 s).
class CGLModel : public CGLDrawable {
public:
    using CGLDrawable::CGLDrawable;

    int Build() override;
    // Draws nothing for a hidden geometry.
    void Draw() override;
    // Compiles the instance again with the vertices of its single-material shapes passed through
    // the owner's deformers.
    void ApplyDeformers() override;

    CQEMReader* GetModel() const { return m_model.get(); }

private:
    // What the instance draws with one material: a single-material shape from its arrays
    // (material -1), or one material's triangles of a shape of several.
    struct Part {
        int shape;
        int material;
        Point centre;
        bool textured; // with the shape's texture coordinates
        CGLResourceCache::ModelMaterial look;
        std::vector<int> triangles; // of a material of several: the shape's triangles it draws
    };

    // The group to draw, or null for the whole model (whole = true); null with whole = false when
    // the geometry names a group the model lacks.
    const ShapeGroup* SelectGroup(bool& whole) const;
    // Records the shapes of the groups take: one per material, at least one per shape.
    int CountRecords(const ShapeGroup& group) const;
    // What the instance holds for the group's shapes beyond its records, in units of work: the
    // triangles and vertices compiled into its lists, the vertex copies of the owner's deformers,
    // and the animation's commands, which every draw of the instance walks.
    std::int64_t InstanceWork(const ShapeGroup& group) const;
    // The parts of the group's shapes, their materials prepared (textures made).
    void CollectParts(const ShapeGroup& group, const Point& centre);
    // Compiles the base pass and, when a part has one, each extra pass into the first record's
    // lists. `deformed`, when not empty, holds each part's vertices in place of its shape's.
    void CompileLists(const std::vector<const float*>& deformed);
    void EmitArrays(const Part& part, const float* vertices);
    void EmitTriangles(const Part& part);
    // The triangle indices of a shape when they all name its vertices; null otherwise.
    const int* CheckedTriangles(int shape);

    // Held while the records draw from it: their textures are made from its images.
    std::shared_ptr<CQEMReader> m_model;
    std::vector<Part> m_parts;
    std::vector<std::vector<float>> m_deformed; // per part, while the owner has deformers
    std::vector<float> m_scratch;
};

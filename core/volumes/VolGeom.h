#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/volumes/Vol.h"
#include "math/Point.h"
#include "math/WorkBudget.h"

class CQEMReader;

// The triangle surface of shapes of a binary model, as a compound of triangle pieces.
class CVolGeom : public CVol {
public:
    explicit CVolGeom(const char* name);
    ~CVolGeom() override;

    std::string GetAttribute(const std::string& name) override;
    void BuildKitShape(CSolid* owner) override;
    virtual int GetGroup() const { return m_group; }
    virtual void SetGroup(int group) { m_group = group; }

    void SetShapeName(const char* name) { m_shapeName = name ? name : ""; m_hasShapeName = name != nullptr; }
    void SetScale(const Point& scale) { m_scale = scale; }
    void SetConvex(unsigned char convex) { m_convex = convex; }
    void SetUrl(const char* url) { m_url = url ? url : ""; }
    const std::string& GetUrl() const { return m_url; }
    // The model comes from the shared model cache; the volume holds it while it lives.
    void SetModel(std::shared_ptr<CQEMReader> model) { m_model = std::move(model); }
    CQEMReader* GetModel() const { return m_model.get(); }

private:
    std::string m_shapeName;
    bool m_hasShapeName = false;
    Point m_scale{1.0f, 1.0f, 1.0f};
    int m_group = -1;
    unsigned char m_convex = 0;
    std::shared_ptr<CQEMReader> m_model;
    std::string m_url;
    // The pieces of the surface, charged to the owner's scene (CSceneLimits) until the volume
    // builds again or goes.
    CWorkCharge m_pieceCharge;
};

#pragma once

#include <memory>

#include "core/volumes/Vol.h"

// A box or a sphere around the owner's geometry, made when the body is built.
class CVolBounding : public CVol {
public:
    enum BoundingType { BBOX = 0, BSPHERE = 1 };

    explicit CVolBounding(const char* name);
    ~CVolBounding() override;

    std::string GetAttribute(const std::string& name) override;
    void BuildKitShape(CSolid* owner) override;

    // "bbox" or "bsphere" (any case); anything else leaves the type.
    void SetBoundingType(const char* text);
    int GetBoundingType() const { return m_boundingType; }
    CVol* GetInner() const { return m_inner.get(); }

private:
    std::unique_ptr<CVol> m_inner;
    int m_boundingType = BBOX;
};

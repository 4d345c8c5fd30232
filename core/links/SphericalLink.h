/*
 * Declares the ball-joint link, with an anchor point that its joint uses and a target point kept
 * beside it.
 */
#pragma once

#include "core/links/Link.h"

// A ball joint at the anchor point.
class CSphericalLink : public CLink {
public:
    explicit CSphericalLink(CScene* scene);
    ~CSphericalLink() override;

    std::string GetAttribute(const std::string& name) override;
    void CreateConstraint() override;

    void SetPoint(const Point& p) { m_point = p; }
    void SetTargetPoint(const Point& p) { m_targetPoint = p; }
    Point GetPoint() const { return m_point; }

private:
    Point m_point;
    Point m_targetPoint;
};

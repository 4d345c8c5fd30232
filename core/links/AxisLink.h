#pragma once

#include "core/links/Link.h"

// A hinge about the axis through the anchor point.
class CAxisLink : public CLink {
public:
    explicit CAxisLink(CScene* scene);
    ~CAxisLink() override;

    std::string GetAttribute(const std::string& name) override;
    void CreateConstraint() override;

    void SetPoint(const Point& p) { m_point = p; }
    void SetTargetPoint(const Point& p) { m_targetPoint = p; }
    // Stored at unit length.
    void SetAxis(const Point& a);
    Point GetPoint() const { return m_point; }
    Point GetAxis() const { return m_axis; }

private:
    Point m_point;
    Point m_targetPoint;
    Point m_axis{1.0f, 0.0f, 0.0f};
};

#pragma once

#include "core/links/Link.h"

// Slides along and turns about the axis through the anchor point.
class CCylindricalLink : public CLink {
public:
    explicit CCylindricalLink(CScene* scene);
    ~CCylindricalLink() override;

    std::string GetAttribute(const std::string& name) override;
    void CreateConstraint() override;

    void SetPoint(const Point& p) { m_point = p; }
    // Stored at unit length.
    void SetAxis(const Point& a);
    Point GetPoint() const { return m_point; }
    Point GetAxis() const { return m_axis; }

private:
    Point m_point;
    Point m_axis;
};

/*
 * Declares a force holding one vector that subclasses read and act on.
 */
#pragma once

#include "core/forces/Force.h"
#include "math/Point.h"

class CVectorForce : public CForce {
public:
    explicit CVectorForce(CScene* scene);
    ~CVectorForce() override;

    std::string GetAttribute(const std::string& name) override;
    virtual Point GetVector() const { return m_vector; }
    // Stores the vector and applies nothing.
    virtual void SetVector(const Point& v) { m_vector = v; }

protected:
    // The wind controller reads this every step, so a new value takes effect at the next step.
    Point m_vector;
};

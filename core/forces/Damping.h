#pragma once

#include <string>

// The second base of the two damping forces: a linear and an angular damping factor.
class CDamping {
public:
    CDamping() = default;
    virtual std::string GetAttribute(const std::string& name) = 0;
    virtual ~CDamping();
    virtual void Apply() = 0;

    void SetLinear(float v) { m_linear = v; Apply(); }
    void SetAngular(float v) { m_angular = v; Apply(); }
    float GetLinear() const { return m_linear; }
    float GetAngular() const { return m_angular; }
    // The kit values of the factors as a page wrote them: a factor arrives as the float nearest
    // its text, and 0.999 as a float is above the cap's 0.999.
    double GetLinearKitValue() const;
    double GetAngularKitValue() const;

    // -10 ln(1 - x), capped at 1000 above 0.999.
    static double KitValue(double factor);

protected:
    // The answers of "angular" and "linear"; empty for other names.
    std::string DampingAttribute(const std::string& name) const;

    float m_angular = 0.0f;
    float m_linear = 0.0f;
};

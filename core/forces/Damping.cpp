#include "core/forces/Damping.h"

#include <cmath>

#include "math/NumberText.h"

CDamping::~CDamping() = default;

double CDamping::KitValue(double factor)
{
    if (factor > 0.999)
        return 1000.0;
    // A negative factor would make the kit accelerate bodies without bound.
    if (!(factor > 0.0))
        return 0.0;
    return -10.0 * std::log(1.0 - factor);
}

double CDamping::GetLinearKitValue() const
{
    return KitValue(text_float_as_written(m_linear));
}

double CDamping::GetAngularKitValue() const
{
    return KitValue(text_float_as_written(m_angular));
}

std::string CDamping::DampingAttribute(const std::string& name) const
{
    if (name == "angular")
        return text_format_f(m_angular);
    if (name == "linear")
        return text_format_f(m_linear);
    return std::string();
}

#include "geometry/model/QemWorkBudget.h"

#include <string>

#include "geometry/model/QemStream.h"

void CQemWorkBudget::Charge(std::int64_t work)
{
    if (work > m_left)
        throw QemFormatError("the model asks for more generated geometry than the work budget of a model file (" +
                             std::to_string(m_limit) + " units: points, triangles, texture pixels and weighed crossings)");
    m_left -= work;
}

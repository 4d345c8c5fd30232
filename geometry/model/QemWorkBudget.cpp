#include "geometry/model/QemWorkBudget.h"

#include <string>

#include "geometry/model/QemStream.h"

void CQemWorkBudget::Charge(std::int64_t work)
{
    if (!m_budget.TryCharge(work))
        throw QemFormatError("the model asks for more generated geometry than the work budget of a model file (" +
                             std::to_string(m_budget.Limit()) +
                             " units: points, triangles, texture pixels and weighed crossings)");
}

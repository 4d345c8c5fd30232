#include "geometry/model/QemWorkBudget.h"

#include <string>

#include "geometry/model/QemStream.h"

void CQemWorkBudget::Charge(std::int64_t work)
{
    if (work > m_left)
        throw QemFormatError("the model asks for more generated geometry than the work budget of a model file (" +
                             std::to_string(m_limit) + " points, triangles and texture pixels)");
    m_left -= work;
}

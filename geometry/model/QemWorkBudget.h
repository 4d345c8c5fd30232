#pragma once

#include <cstdint>

#include "geometry/model/QemLimits.h"
#include "math/WorkBudget.h"

// What the generators of one model file may still make (QEM_MAX_MODEL_WORK). Each charges an
// upper bound of its work before it runs; a charge beyond what is left refuses the file.
class CQemWorkBudget {
public:
    explicit CQemWorkBudget(std::int64_t limit = QEM_MAX_MODEL_WORK) : m_budget(limit) {}

    // Takes work from what is left; throws QemFormatError, taking nothing, when more is asked.
    void Charge(std::int64_t work);
    std::int64_t Left() const { return m_budget.Left(); }

private:
    CWorkBudget m_budget;
};

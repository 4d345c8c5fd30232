#pragma once

#include <cstdint>

#include "geometry/model/QemLimits.h"

// What the generators of one model file may still make (QEM_MAX_MODEL_WORK). Each charges an
// upper bound of its work before it runs; a charge beyond what is left refuses the file.
class CQemWorkBudget {
public:
    explicit CQemWorkBudget(std::int64_t limit = QEM_MAX_MODEL_WORK) : m_limit(limit), m_left(limit) {}

    // Takes work from what is left; throws QemFormatError, taking nothing, when more is asked.
    void Charge(std::int64_t work);
    std::int64_t Left() const { return m_left; }

private:
    std::int64_t m_limit;
    std::int64_t m_left;
};

#pragma once

#include <cstdint>

#include "geometry/images/ImageBudget.h"

// Sets the process's image budget for one test, counts the peak from there, and puts the old limit
// back.
class CImageBudgetLimit {
public:
    explicit CImageBudgetLimit(std::int64_t bytes) : m_old(CImageBudget::Get().GetLimit())
    {
        CImageBudget::Get().SetLimit(bytes);
        CImageBudget::Get().ResetPeak();
    }
    CImageBudgetLimit(const CImageBudgetLimit&) = delete;
    CImageBudgetLimit& operator=(const CImageBudgetLimit&) = delete;
    ~CImageBudgetLimit() { CImageBudget::Get().SetLimit(m_old); }

private:
    std::int64_t m_old;
};

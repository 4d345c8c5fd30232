#pragma once

#include <cstddef>

#include "platform/services/PageBudget.h"

// Sets the process's page budget for one test, counts the peak from there, and puts the old limit
// back.
class CPageBudgetLimit {
public:
    explicit CPageBudgetLimit(std::size_t bytes) : m_old(CPageBudget::Get().GetLimit())
    {
        CPageBudget::Get().SetLimit(bytes);
        CPageBudget::Get().ResetPeak();
    }
    CPageBudgetLimit(const CPageBudgetLimit&) = delete;
    CPageBudgetLimit& operator=(const CPageBudgetLimit&) = delete;
    ~CPageBudgetLimit() { CPageBudget::Get().SetLimit(m_old); }

private:
    std::size_t m_old;
};

/*
 * CWorkBudget counts work against a fixed limit; CWorkCharge holds a share of it and refunds that
 * share on Release, on move-assignment or when destroyed.
 */
#include "math/WorkBudget.h"

#include <utility>

bool CWorkBudget::TryCharge(std::int64_t work)
{
    // Comparing with what is left avoids forming a sum; with limit 100 and used 90, work 20 is
    // refused.
    if (work < 0 || work > m_limit - m_used)
        return false;
    m_used += work;
    return true;
}

void CWorkBudget::Refund(std::int64_t work)
{
    m_used = work > m_used ? 0 : m_used - work;
}

// Records the work only; the budget is not charged here.
CWorkCharge::CWorkCharge(std::shared_ptr<CWorkBudget> budget, std::int64_t work)
    : m_budget(std::move(budget)), m_work(work)
{
}

// The moved-from charge keeps no budget and zero work, so its destructor refunds nothing.
CWorkCharge::CWorkCharge(CWorkCharge&& other) noexcept
    : m_budget(std::move(other.m_budget)), m_work(std::exchange(other.m_work, 0))
{
}

CWorkCharge& CWorkCharge::operator=(CWorkCharge&& other) noexcept
{
    if (this != &other) {
        Release();
        m_budget = std::move(other.m_budget);
        m_work = std::exchange(other.m_work, 0);
    }
    return *this;
}

CWorkCharge::~CWorkCharge()
{
    Release();
}

bool CWorkCharge::TryAdd(std::int64_t work)
{
    if (!m_budget || !m_budget->TryCharge(work))
        return false;
    m_work += work;
    return true;
}

void CWorkCharge::Release()
{
    if (m_budget)
        m_budget->Refund(m_work);
    m_budget.reset();
    m_work = 0;
}

#include "platform/services/PageCharge.h"

#include <utility>

#include "platform/services/PageBudget.h"

CPageCharge& CPageCharge::operator=(CPageCharge&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

bool CPageCharge::Resize(std::size_t bytes)
{
    CPageBudget& budget = CPageBudget::Get();
    if (bytes > m_bytes) {
        if (!budget.Reserve(bytes - m_bytes))
            return false;
    } else {
        budget.Release(m_bytes - bytes);
    }
    m_bytes = bytes;
    return true;
}

void CPageCharge::Clear()
{
    if (m_bytes > 0)
        CPageBudget::Get().Release(std::exchange(m_bytes, 0));
}

#include "platform/services/PageBudget.h"

CPageBudget& CPageBudget::Get()
{
    static CPageBudget budget;
    return budget;
}

std::size_t CPageBudget::InstanceCost(int width, int height)
{
    const std::size_t w = width > 0 ? std::size_t(width) : 0;
    const std::size_t h = height > 0 ? std::size_t(height) : 0;
    return kInstanceCost + w * h * kPixelCost;
}

void CPageBudget::NotePeak(std::size_t used)
{
    std::size_t peak = m_peak.load();
    while (used > peak && !m_peak.compare_exchange_weak(peak, used)) {
    }
}

bool CPageBudget::Reserve(std::size_t bytes)
{
    std::size_t used = m_used.load();
    do {
        const std::size_t limit = m_limit.load();
        if (used > limit || bytes > limit - used) {
            m_refusals.fetch_add(1);
            return false;
        }
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    NotePeak(used + bytes);
    return true;
}

bool CPageBudget::Affords(std::size_t bytes) const
{
    const std::size_t used = m_used.load();
    const std::size_t limit = m_limit.load();
    return used <= limit && bytes <= limit - used;
}

void CPageBudget::Take(std::size_t bytes)
{
    NotePeak(m_used.fetch_add(bytes) + bytes);
}

void CPageBudget::Release(std::size_t bytes)
{
    // Never below nothing: what a component gives back it took from here.
    std::size_t used = m_used.load();
    while (!m_used.compare_exchange_weak(used, used > bytes ? used - bytes : 0)) {
    }
}

std::string CPageBudget::RefusalText() const
{
    const std::size_t limit = m_limit.load();
    const std::size_t mb = limit >> 20;
    const std::string amount = mb << 20 == limit ? std::to_string(mb) + " MB" : std::to_string(limit) + " bytes";
    return "the page would hold more than the " + amount + " a page may";
}

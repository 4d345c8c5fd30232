#include "platform/xml/XmlHeapMeter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "platform/services/PageBudget.h"

using namespace XERCES_CPP_NAMESPACE;

// What every block carries in front of Xerces' bytes: its size, and its place in the list of
// blocks in use.
struct alignas(std::max_align_t) CXmlHeapMeter::Block {
    std::size_t size;
    Block* previous;
    Block* next;
};

CXmlHeapMeter::~CXmlHeapMeter()
{
    while (m_blocks) {
        Block* next = m_blocks->next;
        std::free(m_blocks);
        m_blocks = next;
    }
    if (m_budget)
        m_budget->Release(m_charged);
}

void CXmlHeapMeter::ChargeTo(CPageBudget* budget)
{
    if (m_budget)
        m_budget->Release(m_charged);
    m_charged = 0;
    m_budget = budget;
    if (!m_budget)
        return;
    for (const Block* b = m_blocks; b; b = b->next)
        m_charged += sizeof(Block) + b->size;
    m_budget->Take(m_charged);
}

void CXmlHeapMeter::RefuseOverBudget(std::function<void()> refuse)
{
    m_refuseOverBudget = std::move(refuse);
}

void CXmlHeapMeter::AcceptOverBudget()
{
    m_refuseOverBudget = nullptr;
}

void* CXmlHeapMeter::allocate(XMLSize_t size)
{
    if (m_bound != 0 && (size > m_bound || m_inUse > m_bound - size)) {
        m_bound = 0;
        std::function<void()> refuse = std::move(m_refuse);
        m_refuse = nullptr;
        if (refuse)
            refuse();
    }
    if (size > SIZE_MAX - sizeof(Block))
        throw OutOfMemoryException();
    const std::size_t cost = sizeof(Block) + size;
    if (m_budget) {
        if (m_refuseOverBudget && !m_budget->Reserve(cost)) {
            m_budgetRefused = true;
            std::function<void()> refuse = std::move(m_refuseOverBudget);
            m_refuseOverBudget = nullptr;
            refuse();
            m_budget->Take(cost);
        } else if (!m_refuseOverBudget) {
            m_budget->Take(cost);
        }
        m_charged += cost;
    }
    auto* block = static_cast<Block*>(std::malloc(cost));
    if (!block) {
        if (m_budget) {
            m_budget->Release(cost);
            m_charged -= cost;
        }
        throw OutOfMemoryException();
    }
    *block = Block{size, nullptr, m_blocks};
    if (m_blocks)
        m_blocks->previous = block;
    m_blocks = block;
    m_inUse += size;
    m_peak = std::max(m_peak, m_inUse);
    return block + 1;
}

void CXmlHeapMeter::deallocate(void* p)
{
    if (!p)
        return;
    Block* block = static_cast<Block*>(p) - 1;
    (block->previous ? block->previous->next : m_blocks) = block->next;
    if (block->next)
        block->next->previous = block->previous;
    m_inUse -= block->size;
    if (m_budget) {
        const std::size_t cost = sizeof(Block) + block->size;
        m_budget->Release(cost);
        m_charged -= cost;
    }
    std::free(block);
}

MemoryManager* CXmlHeapMeter::getExceptionMemoryManager()
{
    // Exceptions outlive the parse that raised them.
    return XMLPlatformUtils::fgMemoryManager;
}

void CXmlHeapMeter::Bound(std::size_t bytes, std::function<void()> refuse)
{
    m_bound = m_inUse + std::max<std::size_t>(bytes, 1);
    m_refuse = std::move(refuse);
}

void CXmlHeapMeter::Unbound()
{
    m_bound = 0;
    m_refuse = nullptr;
}

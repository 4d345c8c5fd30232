#pragma once

#include <cstddef>
#include <functional>

#include <xercesc/framework/MemoryManager.hpp>

class CPageBudget;

// The memory manager of one parse and of the documents it makes: it counts the bytes they hold, so
// that their owner can tell what loading took and what later edits added (Xerces keeps a
// document's memory until the document goes, and reuses within it what edits give back). A stretch
// of a parse may be bounded: the first allocation that would take its use past the bound calls
// the bound's refusal instead, which ends the parse by throwing. A document made on a meter must
// be released before the meter goes; what is still allocated then (what a parse stopped midway
// left behind, unreachable) goes with the meter. A meter of a page's document charges every byte
// it holds to the page's budget (ChargeTo): a parse is refused at the allocation the budget
// cannot afford, and a document's later growth, which its edits charged beforehand, is taken.
class CXmlHeapMeter : public XERCES_CPP_NAMESPACE::MemoryManager {
public:
    CXmlHeapMeter() = default;
    CXmlHeapMeter(const CXmlHeapMeter&) = delete;
    CXmlHeapMeter& operator=(const CXmlHeapMeter&) = delete;
    ~CXmlHeapMeter() override;

    void* allocate(XMLSize_t size) override;
    void deallocate(void* p) override;
    XERCES_CPP_NAMESPACE::MemoryManager* getExceptionMemoryManager() override;

    // The bytes allocated and not given back, and the most that ever were.
    std::size_t InUse() const { return m_inUse; }
    std::size_t Peak() const { return m_peak; }

    // From now on, an allocation that would take the use more than `bytes` past what is in use now
    // calls refuse, once, before anything is allocated (the bound is lifted first); refuse is
    // expected to throw. Unbound lifts it.
    void Bound(std::size_t bytes, std::function<void()> refuse);
    void Unbound();

    // From now on every byte the meter holds (what it holds now included, with each block's own
    // bookkeeping) is charged to budget, and given back as it goes; null: none. Set once, before
    // a document is made on the meter.
    void ChargeTo(CPageBudget* budget);
    CPageBudget* GetBudget() const { return m_budget; }
    // While refusing, an allocation that the budget cannot afford calls refuse, once, before
    // anything is allocated (the refusal is lifted first); refuse is expected to throw. Outside,
    // the budget takes every allocation.
    void RefuseOverBudget(std::function<void()> refuse);
    void AcceptOverBudget();
    // Whether the budget refused an allocation of this meter.
    bool BudgetRefused() const { return m_budgetRefused; }

private:
    struct Block;

    Block* m_blocks = nullptr; // every block allocated and not given back, newest first
    std::size_t m_inUse = 0;
    std::size_t m_peak = 0;
    std::size_t m_bound = 0; // 0: none
    std::function<void()> m_refuse;
    CPageBudget* m_budget = nullptr;
    std::size_t m_charged = 0; // to m_budget
    std::function<void()> m_refuseOverBudget;
    bool m_budgetRefused = false;
};

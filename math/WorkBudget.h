#pragma once

#include <cstdint>
#include <memory>

// A limit on one kind of costly work that its owner holds (a model file on what its generators
// make, a scene on the work, collision pieces and particles its files and page ask for). Each
// step charges what it will cost before it spends it; a charge past what is left is refused whole.
class CWorkBudget {
public:
    explicit CWorkBudget(std::int64_t limit) : m_limit(limit) {}

    // Takes the work when it fits what is left; false, taking nothing, otherwise.
    bool TryCharge(std::int64_t work);
    void Refund(std::int64_t work);
    std::int64_t Limit() const { return m_limit; }
    std::int64_t Used() const { return m_used; }
    std::int64_t Left() const { return m_limit - m_used; }

private:
    std::int64_t m_limit;
    std::int64_t m_used = 0;
};

// What one holder was charged for something that lasts (a volume's pieces, an emitter's pool),
// given back when the holder lets go of it. The holder may outlive the budget's owner (an
// emitter dies out after its scene is emptied), so the charge shares the budget.
class CWorkCharge {
public:
    CWorkCharge() = default;
    CWorkCharge(std::shared_ptr<CWorkBudget> budget, std::int64_t work);
    CWorkCharge(CWorkCharge&& other) noexcept;
    CWorkCharge& operator=(CWorkCharge&& other) noexcept;
    CWorkCharge(const CWorkCharge&) = delete;
    CWorkCharge& operator=(const CWorkCharge&) = delete;
    ~CWorkCharge();

    std::int64_t Work() const { return m_work; }
    // The budget charged; null for an empty charge made without one.
    const CWorkBudget* Budget() const { return m_budget.get(); }
    // Takes more work from the same budget into this charge; false, taking nothing, when it does
    // not fit what is left (or the charge has no budget).
    bool TryAdd(std::int64_t work);
    // Gives the work back now.
    void Release();

private:
    std::shared_ptr<CWorkBudget> m_budget;
    std::int64_t m_work = 0;
};

#pragma once

#include <cstddef>

// Bytes that something the page keeps holds charged to the page's budget (CPageBudget), given
// back when the holder goes or lets them go. Moving a charge moves the bytes with it.
class CPageCharge {
public:
    CPageCharge() = default;
    ~CPageCharge() { Clear(); }
    CPageCharge(CPageCharge&& other) noexcept : m_bytes(other.m_bytes) { other.m_bytes = 0; }
    CPageCharge& operator=(CPageCharge&& other) noexcept;
    CPageCharge(const CPageCharge&) = delete;
    CPageCharge& operator=(const CPageCharge&) = delete;

    // Makes the charge `bytes` in all: the difference is reserved (false, and the charge as it
    // was, when the budget refuses it) or given back.
    bool Resize(std::size_t bytes);
    // Gives every byte back.
    void Clear();
    std::size_t Bytes() const { return m_bytes; }

private:
    std::size_t m_bytes = 0;
};

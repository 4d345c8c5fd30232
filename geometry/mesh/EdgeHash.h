/*
 * Maps an unordered pair of vertex indices to an int with linear probing over two parallel arrays,
 * keys and values, whose size is a power of two so that masking replaces a modulus. Slot inserts
 * and returns a reference, and Find only reads. The table doubles once more than half its slots
 * hold keys, so every probe loop meets an empty slot and stops.
 */
#pragma once

#include <cstdint>
#include <vector>

// Map from an undirected vertex pair to an int, with open addressing: the edge searches of the mesh
// library stay linear in the number of edges.
class CEdgeHash {
public:
    static constexpr int NONE = -1;

    explicit CEdgeHash(std::size_t expected)
    {
        std::size_t cap = 16;
        // The capacity is the smallest power of two, at least 16, that holds twice the expected
        // keys: expected 20 goes 16, 32, 64.
        while (cap < expected * 2)
            cap <<= 1;
        m_keys.assign(cap, EMPTY);
        m_values.assign(cap, NONE);
        m_mask = cap - 1;
    }

    // The key is independent of order: Key(7, 3) and Key(3, 7) both give (3 << 32) | 7.
    static std::uint64_t Key(int a, int b)
    {
        std::uint32_t lo = std::uint32_t(a < b ? a : b);
        std::uint32_t hi = std::uint32_t(a < b ? b : a);
        return (std::uint64_t(lo) << 32) | hi;
    }

    // The value slot of the pair, inserted with NONE when absent.
    int& Slot(int a, int b)
    {
        const std::uint64_t key = Key(a, b);
        std::size_t i = Hash(key) & m_mask;
        while (m_keys[i] != EMPTY && m_keys[i] != key)
            i = (i + 1) & m_mask;
        if (m_keys[i] == EMPTY) {
            m_keys[i] = key;
            // The table grows once more than half its slots are taken, e.g. on the 9th key of 16
            // slots. Growing moves every entry, so a reference from an earlier Slot call must not
            // be kept across a later one.
            if (++m_count * 2 > m_keys.size())
                return Grow(key);
        }
        return m_values[i];
    }

    // The value of the pair, or NONE.
    int Find(int a, int b) const
    {
        const std::uint64_t key = Key(a, b);
        std::size_t i = Hash(key) & m_mask;
        while (m_keys[i] != EMPTY) {
            if (m_keys[i] == key)
                return m_values[i];
            i = (i + 1) & m_mask;
        }
        return NONE;
    }

private:
    static constexpr std::uint64_t EMPTY = ~std::uint64_t(0);

    static std::size_t Hash(std::uint64_t k)
    {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdull;
        k ^= k >> 33;
        return std::size_t(k);
    }

    // Rehashes every key into arrays twice as large and returns the new slot of the key that was
    // just inserted.
    int& Grow(std::uint64_t key)
    {
        std::vector<std::uint64_t> keys;
        std::vector<int> values;
        keys.swap(m_keys);
        values.swap(m_values);
        m_keys.assign(keys.size() * 2, EMPTY);
        m_values.assign(keys.size() * 2, NONE);
        m_mask = m_keys.size() - 1;
        std::size_t found = 0;
        for (std::size_t j = 0; j < keys.size(); ++j) {
            if (keys[j] == EMPTY)
                continue;
            std::size_t i = Hash(keys[j]) & m_mask;
            while (m_keys[i] != EMPTY)
                i = (i + 1) & m_mask;
            m_keys[i] = keys[j];
            m_values[i] = values[j];
            if (keys[j] == key)
                found = i;
        }
        return m_values[found];
    }

    std::vector<std::uint64_t> m_keys;
    std::vector<int> m_values;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

#pragma once

#include <cstdint>
#include <vector>

// The colour ramp of a procedural texture: keys with a colour, a position, a second value and a
// mode (2 = hold the key's colour up to the next key, anything else = blend linearly).
struct ColorRamp {
    int reserved = 0;
    int keyCount = 0;
    int capacity = 10;
    std::vector<float> colors;    // capacity x 3
    std::vector<float> positions; // capacity
    std::vector<float> seconds;   // capacity
    std::vector<int> modes;       // capacity

    ColorRamp() : colors(30, 0.0f), positions(10, 0.0f), seconds(10, 0.0f), modes(10, 0) {}

    // Makes room for n keys (the arrays never shrink).
    void Reserve(int n);
};

// Which pair of keys holds a value, in log(keys) steps: the first i (in key order) with
// position i <= x < position i + 1, as the ramp lookup asks, sorted keys or not. A rendered image
// looks up every pixel; walking the keys for each took minutes for a ramp of a few hundred
// thousand keys (24 bytes each in the file). Made from the positions in one sort.
class CRampIntervals {
public:
    CRampIntervals(const float* positions, int keys);
    // The first key of the pair, or -1 when no pair holds x. `compared` receives how many bounds
    // the search compared x with.
    int Find(float x, std::int64_t& compared) const;

private:
    // The distinct finite and infinite positions, ascending; between bounds j and j + 1 (from
    // bound j on) every value has the same first pair, m_first[j] (-1: none).
    std::vector<float> m_bounds;
    std::vector<int> m_first;
};

#pragma once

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

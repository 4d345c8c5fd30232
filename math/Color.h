#pragma once

#include <string>

// Red, green, blue, alpha; each 1.0 by default.
struct Color {
    float red, green, blue, alpha;

    Color() : red(1.0f), green(1.0f), blue(1.0f), alpha(1.0f) {}
    Color(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}
    Color(const Color&) = default;
    Color& operator=(const Color&) = default;

    void Set(float r, float g, float b, float a) { red = r; green = g; blue = b; alpha = a; }
    void SetSum(const Color& a, const Color& b)
    {
        red = a.red + b.red;
        green = a.green + b.green;
        blue = a.blue + b.blue;
        alpha = a.alpha + b.alpha;
    }
    void Lerp(const Color& other, float t, Color& out) const
    {
        out.red = (1.0f - t) * red + t * other.red;
        out.green = (1.0f - t) * green + t * other.green;
        out.blue = (1.0f - t) * blue + t * other.blue;
        out.alpha = (1.0f - t) * alpha + t * other.alpha;
    }

    // "%f %f %f" of red, green and blue (alpha is not written).
    std::string ToString() const;
};

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// One memory budget for the images of the process: decoded pixels (texture files, the images of
// model files, procedural images) and the OpenGL textures made from them. Without it a page of
// small JPEGs whose headers declare huge sizes takes gigabytes. An image that would pass the limit
// is refused like an image that cannot be decoded; whatever is released gives its bytes back.
class CImageBudget {
public:
    static constexpr std::int64_t kDefaultLimit = std::int64_t(256) << 20;

    // The process's budget: its limit starts at kDefaultLimit. The program sets another
    // (vantri-browser from VANTRI_IMAGE_BUDGET_MB, which it reads with its other settings).
    static CImageBudget& Get();

    std::int64_t GetLimit() const { return m_limit.load(); }
    // A smaller limit refuses new images only; what is held stays.
    void SetLimit(std::int64_t bytes);
    std::int64_t GetUsed() const { return m_used.load(); }
    // The most that was in use at once since the last ResetPeak.
    std::int64_t GetPeak() const { return m_peak.load(); }
    void ResetPeak() { m_peak.store(m_used.load()); }

    // Charges bytes; false, charging nothing, when they would pass the limit.
    bool Reserve(std::int64_t bytes);
    void Release(std::int64_t bytes);

private:
    CImageBudget();

    std::atomic<std::int64_t> m_limit;
    std::atomic<std::int64_t> m_used{0};
    std::atomic<std::int64_t> m_peak{0};
};

// Gives the bytes of a pixel buffer back to the budget when the buffer is freed.
struct ImagePixelsDeleter {
    std::int64_t bytes = 0;
    void operator()(unsigned char* pixels) const;
};
using ImagePixels = std::unique_ptr<unsigned char[], ImagePixelsDeleter>;

// A zero-filled buffer of bytes charged to the budget; null when the budget or the memory refuses
// it.
ImagePixels image_pixels_allocate(std::int64_t bytes);
// Takes over a buffer of new[] whose bytes are already charged.
ImagePixels image_pixels_adopt(unsigned char* pixels, std::int64_t bytes);

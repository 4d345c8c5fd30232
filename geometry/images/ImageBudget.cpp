/*
 * Keeps the process's image byte count in three atomics and ties each pixel buffer to it:
 * allocation charges the budget before calling new, and the deleter of the returned unique_ptr
 * gives the same count back after delete[].
 */
#include "geometry/images/ImageBudget.h"

#include <new>

CImageBudget::CImageBudget() : m_limit(kDefaultLimit) {}

CImageBudget& CImageBudget::Get()
{
    static CImageBudget budget;
    return budget;
}

void CImageBudget::SetLimit(std::int64_t bytes)
{
    m_limit.store(bytes < 0 ? 0 : bytes);
}

bool CImageBudget::Reserve(std::int64_t bytes)
{
    if (bytes < 0)
        return false;
    std::int64_t used = m_used.load();
    do {
        // Written as limit minus used so the sum can never overflow; a failed exchange reloads
        // used and the check runs again.
        if (bytes > m_limit.load() - used)
            return false;
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    std::int64_t peak = m_peak.load();
    // Stops once another thread has recorded a peak at least this high.
    while (used + bytes > peak && !m_peak.compare_exchange_weak(peak, used + bytes)) {
    }
    return true;
}

void CImageBudget::Release(std::int64_t bytes)
{
    if (bytes > 0)
        m_used.fetch_sub(bytes);
}

void ImagePixelsDeleter::operator()(unsigned char* pixels) const
{
    delete[] pixels;
    CImageBudget::Get().Release(bytes);
}

ImagePixels image_pixels_allocate(std::int64_t bytes)
{
    if (bytes <= 0 || !CImageBudget::Get().Reserve(bytes))
        return ImagePixels();
    unsigned char* pixels = new (std::nothrow) unsigned char[std::size_t(bytes)]();
    if (!pixels) {
        // The charge is returned when new fails.
        CImageBudget::Get().Release(bytes);
        return ImagePixels();
    }
    return image_pixels_adopt(pixels, bytes);
}

ImagePixels image_pixels_adopt(unsigned char* pixels, std::int64_t bytes)
{
    return ImagePixels(pixels, ImagePixelsDeleter{bytes});
}

#pragma once

#include <atomic>
#include <cstddef>
#include <string>

// One memory budget for the page the process plays, whichever component or route it goes
// through: the documents of the page (its data islands, inline or read through src, the scene
// documents the plug-in keeps, the control's sources), the texts and parameters its scripts give,
// the scene-only texts of its attribute updates, the state of its timers, and its objects and
// embeds themselves. Each route charges what it will hold before it makes it and gives it back
// when that goes; a charge that would pass the limit is refused, and the route says so ("the page
// would hold more than the 256 MB a page may"). The browser's page scripts have a heap of their
// own with a limit of its own; this budget counts what the page makes the browser and its
// components hold outside it. One page plays at a time in a process.
class CPageBudget {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t(256) << 20;
    // What an object or embed of the page costs beside what its documents and scene hold: its
    // player, view and drawing context (measured at about 7 to 9 MB each), and the colour and
    // depth buffers of its window, a pixel each.
    static constexpr std::size_t kInstanceCost = std::size_t(8) << 20;
    static constexpr std::size_t kPixelCost = 8;
    static std::size_t InstanceCost(int width, int height);

    // The process's budget, at kDefaultLimit until the program hosting the page sets another.
    static CPageBudget& Get();

    std::size_t GetLimit() const { return m_limit.load(); }
    // A smaller limit refuses new charges only; what is held stays.
    void SetLimit(std::size_t bytes) { m_limit.store(bytes); }
    std::size_t GetUsed() const { return m_used.load(); }
    // The most that was charged at once since the last ResetPeak.
    std::size_t GetPeak() const { return m_peak.load(); }
    void ResetPeak() { m_peak.store(m_used.load()); }
    // How many charges were refused, over the process's life (for tests and diagnostics).
    std::size_t GetRefusals() const { return m_refusals.load(); }

    // Charges bytes when they fit within the limit; false, charging nothing, when not.
    bool Reserve(std::size_t bytes);
    // Whether bytes more would fit now.
    bool Affords(std::size_t bytes) const;
    // Charges bytes whatever the limit: memory that something the page holds has taken already,
    // within an estimate its route charged (a document growing with an edit that was allowed).
    void Take(std::size_t bytes);
    void Release(std::size_t bytes);

    // What a refused charge says: "the page would hold more than the 256 MB a page may".
    std::string RefusalText() const;

private:
    CPageBudget() = default;
    void NotePeak(std::size_t used);

    std::atomic<std::size_t> m_limit{kDefaultLimit};
    std::atomic<std::size_t> m_used{0};
    std::atomic<std::size_t> m_peak{0};
    std::atomic<std::size_t> m_refusals{0};
};

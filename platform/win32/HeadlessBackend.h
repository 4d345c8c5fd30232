#pragma once

#include "platform/win32/WindowBackend.h"

// Runs in-process without a display, on a virtual clock that only moves when told to: by the
// tests, or by a message loop that would otherwise wait for the next timer.
class CHeadlessBackend : public CWindowBackend {
public:
    Win32Backend Kind() const override { return Win32Backend::Headless; }
    std::uint64_t Now() override { return m_clock; }
    bool Wait(std::optional<std::uint64_t> until) override;

    void SetClock(std::uint64_t now) { m_clock = now; }

private:
    std::uint64_t m_clock = 0;
};

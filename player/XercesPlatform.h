#pragma once

// Keeps Xerces-C's process-wide services initialised while a holder lives. Xerces counts its
// initialisations, so every holder pairs one Initialize with one Terminate and the library shuts
// down with the last holder, whoever else in the process uses it.
class CXercesPlatform {
public:
    CXercesPlatform();
    CXercesPlatform(const CXercesPlatform&) = delete;
    CXercesPlatform& operator=(const CXercesPlatform&) = delete;
    ~CXercesPlatform();

    // False when the library could not be initialised; nothing of it may be used then.
    bool IsReady() const { return m_ready; }

private:
    bool m_ready = false;
};

#pragma once

// Keeps Xerces-C's process-wide services initialised while a holder lives. Xerces counts its
// initialisations, so every holder pairs one Initialize with one Terminate and the library shuts
// down with the last holder, whoever else in the process (plug-in, control, browser) uses it.
class CXmlPlatform {
public:
    CXmlPlatform();
    CXmlPlatform(const CXmlPlatform&) = delete;
    CXmlPlatform& operator=(const CXmlPlatform&) = delete;
    ~CXmlPlatform();

    // False when the library could not be initialised; nothing of it may be used then.
    bool IsReady() const { return m_ready; }

private:
    bool m_ready = false;
};

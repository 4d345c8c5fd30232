#pragma once

#include <string>
#include <vector>

// Local copies of the files the browser delivers as streams. The browser may delete a stream's
// file once the stream has ended, while the player reads some of them later (a source that
// arrives before the window, downloads that a notification delivers), so each file is copied
// when it arrives into a private folder that lives as long as its owner.
class CStreamFiles {
public:
    CStreamFiles() = default;
    CStreamFiles(const CStreamFiles&) = delete;
    CStreamFiles& operator=(const CStreamFiles&) = delete;
    ~CStreamFiles();

    // The path of a fresh copy of the file (its name keeps the original's last part, so that
    // its extension still tells its kind); empty when the file cannot be read or copied.
    std::string Keep(const std::string& path);
    const std::string& GetFolder() const { return m_folder; }

private:
    bool MakeFolder();

    std::string m_folder;
    std::vector<std::string> m_files;
};

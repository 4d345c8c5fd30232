#pragma once

#include <string>
#include <vector>

// Local copies of the files the browser delivers as streams. The browser may delete a stream's
// file once the stream has ended, while the player reads some of them later (a source that
// arrives before the window, downloads that a notification delivers), so each file is kept when
// it arrives in a private folder that lives as long as its owner: as a second name of the same
// file where the file system allows it (nothing is written), else as a copy. The owner releases
// each one as soon as nothing needs it any more.
class CStreamFiles {
public:
    CStreamFiles() = default;
    CStreamFiles(const CStreamFiles&) = delete;
    CStreamFiles& operator=(const CStreamFiles&) = delete;
    ~CStreamFiles();

    // The path of a fresh copy of the file (its name keeps the original's last part, so that
    // its extension still tells its kind); empty when the file cannot be read or copied.
    std::string Keep(const std::string& path);
    // Deletes a kept file now; a path this object did not make is left alone.
    void Release(const std::string& kept);
    const std::string& GetFolder() const { return m_folder; }
    int GetCount() const { return int(m_files.size()); }

private:
    bool MakeFolder();

    std::string m_folder;
    std::vector<std::string> m_files;
};

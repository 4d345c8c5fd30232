#pragma once

// A process locale built for a test: glibc's localedef writes it into a private temporary folder
// and LOCPATH points there, so tests need no locale installed on the machine. The previous locale
// and LOCPATH come back when the object goes.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

class GeneratedLocale {
public:
    // `source` and `charmap` as localedef takes them, e.g. "tr_TR" and "UTF-8".
    GeneratedLocale(const std::string& source, const std::string& charmap)
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_saved = old ? old : "C";
        if (const char* path = std::getenv("LOCPATH"))
            m_savedPath = path;
        char folder[] = "/tmp/vt-locale-XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        const std::string name = source + "." + charmap;
        const std::string command = "localedef -i " + source + " -f " + charmap + " '" + m_folder + "/" + name +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        setenv("LOCPATH", m_folder.c_str(), 1);
        m_active = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    }
    ~GeneratedLocale()
    {
        std::setlocale(LC_ALL, m_saved.c_str());
        if (m_savedPath.empty())
            unsetenv("LOCPATH");
        else
            setenv("LOCPATH", m_savedPath.c_str(), 1);
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    GeneratedLocale(const GeneratedLocale&) = delete;
    GeneratedLocale& operator=(const GeneratedLocale&) = delete;

    // False when localedef or its sources are missing; the test then has nothing to check.
    bool IsActive() const { return m_active; }

private:
    std::string m_saved;
    std::string m_savedPath;
    std::string m_folder;
    bool m_active = false;
};

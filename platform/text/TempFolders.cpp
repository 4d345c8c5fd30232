#include "platform/text/TempFolders.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

struct TempFolderList {
    std::timed_mutex mutex;
    std::vector<std::string> paths;
};

} // namespace

namespace {

// The process's list: this file is part of the process-wide services library.
TempFolderList& folder_list()
{
    static TempFolderList list;
    return list;
}

void delete_folder(const std::string& path)
{
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::unlink((path + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

} // namespace

void temp_folder_add(const std::string& path)
{
    TempFolderList& list = folder_list();
    std::lock_guard<std::timed_mutex> lock(list.mutex);
    list.paths.push_back(path);
}

void temp_folder_forget(const std::string& path)
{
    TempFolderList& list = folder_list();
    std::lock_guard<std::timed_mutex> lock(list.mutex);
    const auto it = std::find(list.paths.begin(), list.paths.end(), path);
    if (it != list.paths.end())
        list.paths.erase(it);
}

std::string temp_folder_make(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::string();
    temp_folder_add(pattern);
    return pattern;
}

void temp_folder_delete(const std::string& path)
{
    ::rmdir(path.c_str());
    temp_folder_forget(path);
}

void temp_folders_delete_all()
{
    TempFolderList& list = folder_list();
    // Nobody holds the list for longer than an insertion takes; a list that stays held is not
    // read from under its holder.
    std::unique_lock<std::timed_mutex> lock(list.mutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(200)))
        return;
    for (const std::string& path : list.paths)
        delete_folder(path);
    list.paths.clear();
}

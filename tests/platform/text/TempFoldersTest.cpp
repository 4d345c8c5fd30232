#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text/TempFolders.h"

namespace {

std::string make_folder(const char* name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// A run ended in haste deletes every folder still listed, with its files; a folder its owner
// deleted and took off the list is left to its owner.
TEST(TempFolders, ListedFoldersAreDeletedWithTheirFiles)
{
    const std::string listed = make_folder("vt-listed");
    const std::string forgotten = make_folder("vt-forgotten");
    ASSERT_FALSE(listed.empty());
    ASSERT_FALSE(forgotten.empty());
    std::ofstream(listed + "/a.xml") << "<Scene/>";
    std::ofstream(listed + "/b.vtz") << "model";
    temp_folder_add(listed);
    temp_folder_add(forgotten);
    temp_folder_forget(forgotten);
    temp_folders_delete_all();
    EXPECT_FALSE(std::filesystem::exists(listed));
    EXPECT_TRUE(std::filesystem::exists(forgotten));
    std::filesystem::remove(forgotten);
    temp_folders_delete_all(); // nothing listed any more
}

// A made folder is private to the user and listed until its owner deletes it.
TEST(TempFolders, MadeFoldersArePrivateAndListedUntilDeleted)
{
    const std::string made = temp_folder_make("vt-made");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all);
    temp_folder_delete(made);
    EXPECT_FALSE(std::filesystem::exists(made));

    const std::string left = temp_folder_make("vt-left");
    ASSERT_FALSE(left.empty());
    std::ofstream(left + "/a.xml") << "<Scene/>";
    temp_folders_delete_all();
    EXPECT_FALSE(std::filesystem::exists(left));
}

} // namespace

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/html/PageCache.h"
#include "support/ModelFixtures.h"

namespace {

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PageCache, CopiesIntoAPrivateFolderRemovedWithTheCache)
{
    CTempDir page;
    std::ofstream(page.Path("model.vtz"), std::ios::binary) << std::string("\x1f\x8b model\0bytes", 14);
    std::string folder, first, second, why;
    {
        CPageCache cache([&](const std::string& url, std::string& path, std::string&) {
            path = page.Path(url);
            return true;
        });
        ASSERT_TRUE(cache.Download("model.vtz", first, why)) << why;
        ASSERT_TRUE(cache.Download("model.vtz", second, why)) << why;
        folder = cache.GetFolder();
        struct stat st;
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(first.compare(0, folder.size() + 1, folder + "/"), 0);
        EXPECT_EQ(first.substr(first.size() - 4), ".vtz");
        EXPECT_NE(first, second);
        EXPECT_EQ(read_all(first), std::string("\x1f\x8b model\0bytes", 14));
    }
    struct stat st;
    EXPECT_NE(::stat(first.c_str(), &st), 0);
    EXPECT_NE(::stat(folder.c_str(), &st), 0);
}

TEST(PageCache, RefusesWhatIsNoRegularFileUnderThePage)
{
    CTempDir page;
    ASSERT_EQ(::mkfifo(page.Path("fifo.vtz").c_str(), 0600), 0);
    ::mkdir(page.Path("folder.vtz").c_str(), 0700);
    // The resolver refuses what lies outside; the cache itself refuses what is no regular file,
    // even when a resolver let it through.
    CPageCache cache([&](const std::string& url, std::string& path, std::string& why) {
        if (url.find("..") != std::string::npos) {
            why = "outside the page folder";
            return false;
        }
        path = url[0] == '/' ? url : page.Path(url);
        return true;
    });
    for (const char* url : {"../secret.vtz", "fifo.vtz", "folder.vtz", "/dev/zero", "missing.vtz"}) {
        std::string path = "stale", why;
        EXPECT_FALSE(cache.Download(url, path, why)) << url;
        EXPECT_EQ(path, "") << url;
        EXPECT_FALSE(why.empty()) << url;
    }
    CPageCache none(nullptr);
    std::string path, why;
    EXPECT_FALSE(none.Download("model.vtz", path, why));
}

} // namespace

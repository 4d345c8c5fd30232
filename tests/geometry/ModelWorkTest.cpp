// What reading a model file charges: its own data (points, triangles, records) and what its
// generators make, to the file's own limits and, when it is read for a scene, to that scene's work
// budget, which every file the scene reads shares. Each row is one way a file turns its data into
// work, at two sizes: the charge follows the data, whatever level the file asks for and whatever
// faces without corners it adds.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/model/QEMReader.h"
#include "geometry/model/QemLimits.h"
#include "geometry/mesh/MeshLibrary.h"
#include "math/WorkBudget.h"
#include "support/BudgetFixtures.h"
#include "support/ModelFixtures.h"

namespace {

// A shape and its group are records of their own.
constexpr std::int64_t kRecords = 2 * QEM_RECORD_WORK;

struct WorkCase {
    const char* route;
    std::vector<unsigned char> (*file)(int size);
    int sizes[2];
    std::int64_t (*work)(int size); // what a file of that size is charged
};

const WorkCase kWorkCases[] = {
    {"triangles drawn as they are", [](int n) { return equal_triangles_model(n); }, {1000, 100000},
     [](int n) { return 3 + std::int64_t(n) + kRecords; }},
    // Asking for level 1, refined faces past the cap: drawn unrefined, and charged so.
    {"triangles asking for a level they are not refined to", [](int n) { return equal_triangles_model(n, 1); },
     {350000, 400000}, [](int n) { return 3 + std::int64_t(n) + kRecords; }},
    {"triangles among faces without corners", [](int n) { return equal_triangles_model(n, 0, 0, n / 2); },
     {1000, 100000}, [](int n) { return 3 + std::int64_t(n) + kRecords; }},
    {"materials", [](int n) { return materials_model(n, 1); }, {1000, 300000},
     [](int n) { return 3 + 1 + QEM_MATERIAL_WORK * n + kRecords; }},
    {"animation commands", [](int n) { return animation_model(n, false); }, {1000, 100000},
     [](int n) { return 8 + 12 + QEM_COMMAND_WORK * n + kRecords; }},
    // A face of 4 n + 2 corners, none convex: its points, its triangles and the tessellator's sweep.
    {"a comb face", [](int n) { return comb_face_model(n); }, {50, 1000}, [](int n) {
         const std::int64_t corners = 4 * std::int64_t(n) + 2;
         return corners + (corners - 2) + mesh_sweep_work(corners) + kRecords;
     }},
};

void PrintTo(const WorkCase& c, std::ostream* os)
{
    *os << c.route;
}

class ModelWork : public ::testing::TestWithParam<WorkCase> {};

} // namespace

TEST_P(ModelWork, AFileIsChargedForWhatItsDataMake)
{
    const WorkCase& c = GetParam();
    for (int size : c.sizes) {
        const std::vector<unsigned char> file = c.file(size);
        CMessageRecorder messages;
        CQEMReader r(16);
        ASSERT_EQ(r.LoadMemory(file.data(), file.size()), 0) << size << ": " << r.GetError();
        EXPECT_EQ(r.GetWork(), c.work(size)) << size;
    }
}

// Read for a scene, the same file under another name is charged again, and a file the scene's
// budget cannot afford is refused, naming the limit, while what was read before stays; the
// budget gets back what a model was charged when the model goes.
TEST_P(ModelWork, EveryReadForAScenesBudgetIsCharged)
{
    const WorkCase& c = GetParam();
    const int size = c.sizes[0];
    const std::int64_t work = c.work(size);
    const std::vector<unsigned char> file = c.file(size);
    const auto account = std::make_shared<CWorkBudget>(2 * work + work / 2);
    CMessageRecorder messages;
    std::vector<std::unique_ptr<CQEMReader>> read;
    for (int i = 0; i < 3; ++i) {
        read.push_back(std::make_unique<CQEMReader>(16));
        read.back()->SetWorkAccount(account);
        read.back()->LoadMemory(file.data(), file.size());
    }
    EXPECT_EQ(read[0]->GetError(), "");
    EXPECT_EQ(read[1]->GetError(), "");
    EXPECT_EQ(account->Used(), 2 * work);
    EXPECT_TRUE(read[2]->WasRefusedForAccount());
    EXPECT_EQ(read[2]->m_numShapes, 0);
    EXPECT_EQ(read[2]->GetError(), "the model asks for more than the " + std::to_string(work / 2) +
                                       " units of work left of the " + std::to_string(account->Limit()) +
                                       " a scene may hold (points, triangles, texture pixels, weighed "
                                       "crossings and sweeps, materials and animation commands)");
    // A refusal for the scene is the scene's to say: the reader shows no message box for it.
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_GT(read[0]->m_numShapes, 0);
    read.erase(read.begin());
    EXPECT_EQ(account->Used(), work);
    read.clear();
    EXPECT_EQ(account->Used(), 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, ModelWork, ::testing::ValuesIn(kWorkCases),
                         [](const ::testing::TestParamInfo<WorkCase>& info) {
                             std::string name;
                             for (const char* p = info.param.route; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// Faces of fewer than three corners make no triangles and must not lower what the others are
// charged: nine triangles and ninety empty faces are nine triangles.
TEST(ModelWork, FacesWithoutCornersLowerNothing)
{
    const std::vector<unsigned char> plain = equal_triangles_model(9);
    const std::vector<unsigned char> padded = equal_triangles_model(9, 0, 0, 90);
    CQEMReader a(16), b(16);
    ASSERT_EQ(a.LoadMemory(plain.data(), plain.size()), 0);
    ASSERT_EQ(b.LoadMemory(padded.data(), padded.size()), 0);
    EXPECT_EQ(b.GetWork(), a.GetWork());
    EXPECT_EQ(b.GetTriangleCount(0), 9);
}

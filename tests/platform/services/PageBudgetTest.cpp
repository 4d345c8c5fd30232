#include "platform/services/PageBudget.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/services/PageCharge.h"
#include "support/PageBudgetLimit.h"

namespace {

// Charges fit within the limit or are refused whole; what is taken beyond it (memory already
// spent within an estimate that was charged) counts, and is given back like any other.
TEST(PageBudgetTest, ChargesFitTheLimitOrAreRefusedWhole)
{
    CPageBudget& budget = CPageBudget::Get();
    const std::size_t before = budget.GetUsed();
    CPageBudgetLimit limit(before + 1000);
    EXPECT_TRUE(budget.Affords(1000));
    EXPECT_FALSE(budget.Affords(1001));
    EXPECT_TRUE(budget.Reserve(600));
    const std::size_t refusals = budget.GetRefusals();
    EXPECT_FALSE(budget.Reserve(401));
    EXPECT_EQ(budget.GetRefusals(), refusals + 1);
    EXPECT_EQ(budget.GetUsed(), before + 600);
    budget.Take(500); // past the limit: nothing more is reserved until enough goes back
    EXPECT_FALSE(budget.Reserve(1));
    EXPECT_EQ(budget.GetPeak(), before + 1100);
    budget.Release(1100);
    EXPECT_EQ(budget.GetUsed(), before);
    EXPECT_EQ(budget.RefusalText(), "the page would hold more than the " + std::to_string(before + 1000) + " bytes a page may");
    CPageBudgetLimit whole(std::size_t(256) << 20);
    EXPECT_EQ(budget.RefusalText(), "the page would hold more than the 256 MB a page may");
}

// A charge holds its bytes while it lives, grows or shrinks as its holder does (a growth the
// budget refuses leaves it as it was), moves with its holder and gives everything back at the end.
TEST(PageBudgetTest, AChargeHoldsItsBytesWhileItLives)
{
    CPageBudget& budget = CPageBudget::Get();
    const std::size_t before = budget.GetUsed();
    CPageBudgetLimit limit(before + 1000);
    {
        CPageCharge charge;
        EXPECT_TRUE(charge.Resize(700));
        EXPECT_FALSE(charge.Resize(1200));
        EXPECT_EQ(charge.Bytes(), 700u);
        EXPECT_TRUE(charge.Resize(300));
        EXPECT_EQ(budget.GetUsed(), before + 300);
        CPageCharge moved = std::move(charge);
        EXPECT_EQ(charge.Bytes(), 0u);
        EXPECT_EQ(budget.GetUsed(), before + 300);
        CPageCharge other;
        EXPECT_TRUE(other.Resize(100));
        other = std::move(moved);
        EXPECT_EQ(budget.GetUsed(), before + 300);
    }
    EXPECT_EQ(budget.GetUsed(), before);
}

} // namespace

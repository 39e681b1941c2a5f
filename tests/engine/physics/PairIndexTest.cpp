// The index of a step's contact pairs: what it stores survives its growth,
// and emptying it between steps forgets every pair, however many steps pass.
#include "engine/physics/PairIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

using engine::PairIndex;
using engine::PairKey;

TEST(PairIndexTest, KeepsTheFirstPlaceOfEachPairThroughGrowth) {
    PairIndex index;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> expected;
    // Keys with shared halves, as serials of one collider against many.
    for (std::uint64_t a = 1; a <= 40; ++a)
        for (std::uint64_t b = a + 1; b <= a + 25; ++b) {
            std::size_t place = expected.size();
            auto [stored, fresh] = index.TryEmplace({a, b}, place);
            ASSERT_TRUE(fresh);
            ASSERT_EQ(stored, place);
            expected[{a, b}] = place;
        }
    EXPECT_EQ(index.Size(), expected.size());
    for (auto& [key, place] : expected) {
        auto [stored, fresh] = index.TryEmplace({key.first, key.second}, 999999);
        EXPECT_FALSE(fresh);
        EXPECT_EQ(stored, place);
    }
    EXPECT_FALSE(index.Contains({2, 1})); // order counts: keys come lower serial first
    EXPECT_FALSE(index.Contains({41, 100}));
}

TEST(PairIndexTest, EmptiedBetweenStepsForgetsEveryPair) {
    PairIndex index;
    for (int step = 0; step < 300; ++step) {
        std::uint64_t base = static_cast<std::uint64_t>(step % 7);
        for (std::uint64_t i = 0; i < 50; ++i) ASSERT_TRUE(index.TryEmplace({base, i}, i).second);
        ASSERT_TRUE(index.Contains({base, 49}));
        index.Clear();
        ASSERT_EQ(index.Size(), 0u);
        for (std::uint64_t i = 0; i < 50; ++i) ASSERT_FALSE(index.Contains({base, i})) << "step " << step;
    }
}

} // namespace

// The gacha draw on the game's own tables and on small made-up ones: the
// tier by the cumulative percentages (a draw equal to a cumulative value
// belongs to that tier, one above the last is Metal), items uniform within
// their tier, and the odds shown to the player against many seeded draws.
#include "data/StaticTables.h"
#include "engine/core/Random.h"
#include "meta/GachaDraw.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

using namespace tambrell;

namespace {

nlohmann::json ReadTable(const char* name) {
    std::ifstream in(std::string(TAMBRELL_SOURCE_DIR) + "/assets/tables/" + name);
    return nlohmann::json::parse(in);
}

GachaDraw GameDraw() {
    return GachaDraw(StaticGacha::FromJson(ReadTable("StaticGacha.json"), "StaticGacha.json"),
                     StaticGachaTier::FromJson(ReadTable("StaticGachaTier.json"), "StaticGachaTier.json"));
}

StaticGachaTier Tiers(std::vector<float> percentages) {
    StaticGachaTier t;
    for (std::size_t i = 0; i < percentages.size(); ++i)
        t.dataArray.push_back({static_cast<ItemTier>(i), percentages[i], 0});
    return t;
}

StaticGacha OneItemPerTier() {
    StaticGacha g;
    for (int t = 0; t < 5; ++t) g.dataArray.push_back({static_cast<ItemId>(t), static_cast<ItemTier>(t), ItemType::Ball});
    return g;
}

} // namespace

TEST(GachaDrawTest, TierByTheCumulativeTable) {
    GachaDraw draw(OneItemPerTier(), Tiers({45, 27, 15, 9, 4}));
    EXPECT_EQ(draw.persentasi(), (std::vector<float>{45, 72, 87, 96, 100}));
    struct Case {
        float R;
        ItemTier Tier;
    };
    const Case cases[] = {
        {0, ItemTier::Metal},      {45, ItemTier::Metal},     {45.01f, ItemTier::Bronze}, {72, ItemTier::Bronze},
        {72.5f, ItemTier::Silver}, {87, ItemTier::Silver},    {96, ItemTier::Gold},       {96.5f, ItemTier::Diamond},
        {100, ItemTier::Diamond},  {100.01f, ItemTier::Metal}, {101, ItemTier::Metal},
    };
    for (const auto& c : cases) EXPECT_EQ(draw.TierOf(c.R), c.Tier) << "r = " << c.R;
}

TEST(GachaDrawTest, RejectsTablesThatCouldNotGiveAnItem) {
    auto items = OneItemPerTier();
    auto swapped = Tiers({45, 27, 15, 9, 4});
    std::swap(swapped.dataArray[1].ITEMTIER, swapped.dataArray[2].ITEMTIER);
    EXPECT_THROW(GachaDraw(items, swapped), std::invalid_argument);
    EXPECT_THROW(GachaDraw(items, Tiers({50, 50})), std::invalid_argument);
    items.dataArray.erase(items.dataArray.begin() + 3); // no Gold item
    EXPECT_THROW(GachaDraw(items, Tiers({45, 27, 15, 9, 4})), std::invalid_argument);
}

TEST(GachaDrawTest, ShownOddsAreWhatTheDrawGivesAndItemsAreUniformInTheirTier) {
    GachaDraw draw = GameDraw();
    auto odds = draw.Odds();
    // The table's percentages over the draw's range of 101, Metal taking the
    // rest: 45.54 %, not the table's 45 %.
    EXPECT_NEAR(odds[0], 46.0 / 101 * 100, 1e-9);
    EXPECT_NEAR(odds[4], 4.0 / 101 * 100, 1e-9);
    double sum = 0;
    for (double o : odds) sum += o;
    EXPECT_NEAR(sum, 100, 1e-9);

    constexpr int DRAWS = 100000;
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        engine::Random random(seed);
        std::array<int, 5> tiers{};
        std::map<ItemId, int> items;
        for (int i = 0; i < DRAWS; ++i) {
            auto face = draw.Draw(random);
            ++tiers[static_cast<std::size_t>(face.ItemTier)];
            ++items[face.ItemId];
            ASSERT_NE(std::find(draw.Items(face.ItemTier).begin(), draw.Items(face.ItemTier).end(), face.ItemId),
                      draw.Items(face.ItemTier).end())
                << "an item drawn with a tier it does not have";
        }
        for (std::size_t t = 0; t < 5; ++t) {
            double shown = odds[t];
            double seen = 100.0 * tiers[t] / DRAWS;
            EXPECT_NEAR(seen, shown, 0.5) << "tier " << t << ", seed " << seed;
            // Within the tier, each item comes as often as the others (to 10 % of its share).
            const auto& list = draw.Items(static_cast<ItemTier>(t));
            double each = static_cast<double>(tiers[t]) / static_cast<double>(list.size());
            for (ItemId id : list) EXPECT_NEAR(items[id], each, each * 0.1) << Enum::Name(id);
        }
    }
}

#pragma once
// The gacha draw: a tier by the cumulative percentages of the tier table,
// then an item of that tier uniformly from the item table.
//
// The draw takes r uniformly from [0, 101], both ends included, and the tier
// is the first whose cumulative percentage is at least r; anything above the
// last cumulative value (r in (100, 101] when the table adds up to 100) is
// Metal. So Metal comes a little more often than its table value says, and
// every other tier a little less: Odds() gives the chances the draw really
// has, which are the figures the player is shown.

#include "core/Enum.h"
#include "meta/GachaRecords.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace engine {
class Random;
}

namespace tambrell {

struct StaticGacha;
struct StaticGachaTier;

class GachaDraw {
public:
    /// Upper end of the draw's range (inclusive).
    static constexpr float DRAW_RANGE = 101;

    GachaDraw() = default;
    /// Throws std::invalid_argument when the tier table does not list the
    /// five tiers in tier order, or when a tier has no item (it could be
    /// drawn and then have nothing to give).
    GachaDraw(const StaticGacha& items, const StaticGachaTier& tiers);

    /// The tier of a drawn r (exposed for the boundary cases).
    ItemTier TierOf(float r) const;
    SpriteList Draw(engine::Random& random) const;

    /// Chance of each tier in percent, as the draw gives it, by tier.
    std::array<double, 5> Odds() const;

    /// Cumulative percentages, one per row of the tier table.
    const std::vector<float>& persentasi() const { return _persentasi; }
    /// The items of a tier, in the order of the item table.
    const std::vector<ItemId>& Items(ItemTier tier) const { return _items.at(static_cast<std::size_t>(tier)); }
    bool Empty() const { return _persentasi.empty(); }

private:
    std::vector<float> _persentasi;
    std::array<std::vector<ItemId>, 5> _items;
};

} // namespace tambrell

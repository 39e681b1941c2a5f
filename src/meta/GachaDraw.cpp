/*
 * Turns the item and tier tables into a weighted random draw. The constructor groups the item ids
 * by tier and stores the running sums of the tier percentages, refusing tables that could not be
 * drawn from. Draw picks a number, lets TierOf find its tier in those sums and then picks an item
 * of that tier, while Odds works out the resulting chances from the same sums.
 */
#include "meta/GachaDraw.h"

#include "data/StaticTables.h"
#include "engine/core/Random.h"

#include <algorithm>
#include <string>

namespace tambrell {

GachaDraw::GachaDraw(const StaticGacha& items, const StaticGachaTier& tiers) {
    // A tier outside the five makes at() throw std::out_of_range.
    for (const auto& row : items.dataArray) _items.at(static_cast<std::size_t>(row.ITEMTIER)).push_back(row.ITEMID);
    if (tiers.dataArray.size() != _items.size())
        throw std::invalid_argument("the gacha tier table must have one row per tier (5), it has " +
                                    std::to_string(tiers.dataArray.size()));
    for (std::size_t i = 0; i < tiers.dataArray.size(); ++i) {
        const auto& row = tiers.dataArray[i];
        // Row i stands for tier i: the walk below gives the row's index as the tier.
        if (static_cast<std::size_t>(row.ITEMTIER) != i)
            throw std::invalid_argument("the gacha tier table must list its tiers in tier order; row " +
                                        std::to_string(i) + " is " + std::string(Enum::Name(row.ITEMTIER)));
        // Percentages of 50, 30 and 20 would be stored as 50, 80 and 100.
        _persentasi.push_back(row.Persentasi + (_persentasi.empty() ? 0.0f : _persentasi.back()));
    }
    for (std::size_t t = 0; t < _items.size(); ++t)
        if (_items[t].empty())
            throw std::invalid_argument("the gacha item table has no item of tier " +
                                        std::string(Enum::Name(static_cast<ItemTier>(t))));
}

// A boundary value belongs to the earlier tier: with sums 50 and 80, r = 50 gives tier 0 and
// anything just above it tier 1.
ItemTier GachaDraw::TierOf(float r) const {
    for (std::size_t i = 0; i < _persentasi.size(); ++i)
        if (r <= _persentasi[i]) return static_cast<ItemTier>(i);
    return ItemTier::Metal;
}

SpriteList GachaDraw::Draw(engine::Random& random) const {
    if (Empty()) throw std::logic_error("the gacha draw has no tables");
    // Both ends included: the float range is half open, so its top is nudged
    // to the next float above 101.
    float r = random.Range(0.0f, std::nextafter(DRAW_RANGE, 2 * DRAW_RANGE));
    ItemTier tier = TierOf(r);
    const auto& list = Items(tier);
    // The integer range excludes its top, and the constructor has ensured that the list is not
    // empty.
    int k = random.Range(0, static_cast<int>(list.size()));
    return {list[static_cast<std::size_t>(k)], tier};
}

std::array<double, 5> GachaDraw::Odds() const {
    std::array<double, 5> odds{};
    double below = 0;
    for (std::size_t i = 0; i < _persentasi.size(); ++i) {
        // Clamping gives a tier no share beyond the draw's range and keeps a falling sum from
        // producing a negative chance.
        double top = std::clamp<double>(_persentasi[i], below, DRAW_RANGE);
        odds[i] = (top - below) / DRAW_RANGE * 100;
        below = top;
    }
    // The rest goes where TierOf's fallback sends it. With sums 50, 80, 95, 99 and 100, slot 0
    // gets 49.5 + 0.99, about 50.5 percent.
    odds[0] += (DRAW_RANGE - below) / DRAW_RANGE * 100;
    return odds;
}

} // namespace tambrell

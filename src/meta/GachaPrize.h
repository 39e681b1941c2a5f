#pragma once
// Paying for a spin and awarding its prize, kept safe across a closed window.
//
// The prize is drawn when the spin is paid for, and the payment and the
// prize still to be given ("pending") reach the disk in one flush of the
// stored settings. Awarding the prize changes the player record and clears
// the pending prize in one flush too. So whenever the game stops, the disk
// holds either "paid, prize pending" or "paid, prize given": a pending prize
// found at the next start is awarded then, exactly once.

#include "core/Enum.h"
#include "meta/GachaRecords.h"

#include <array>
#include <optional>
#include <string>

namespace tambrell {

struct UserData;

struct GachaPrize {
    GachaPrize() = delete;

    /// Dollars per spin, the same for every spin.
    static constexpr int PRICE = 500;
    /// Stored-settings key of the pending prize (empty value: none).
    static constexpr const char* PENDING_KEY = "GachaPending";
    /// Owned items from which the collector achievement is reported.
    static constexpr int COLLECTOR_ITEMS = 10;

    /// Dollars paid for a prize already owned, by tier.
    static int Compensation(ItemTier tier);
    static int CountOwned(const UserData& user);

    /// Takes the price and stores it together with the pending prize. False,
    /// with nothing changed, when the player has less than the price; false
    /// as well when the save failed (the price is then given back in memory,
    /// and the disk holds what it held before).
    static bool Pay(UserData& user, SpriteList prize);

    /// The stored pending prize; nothing when none is stored. A stored value
    /// that names no item is logged as an error and left in place.
    static std::optional<SpriteList> Pending();

    struct Outcome {
        SpriteList Prize;
        /// The item was owned already: Dollars were paid instead.
        bool WasOwned = false;
        int Dollars = 0;
        int OwnedCount = 0;
    };
    /// Gives the prize (the item, or its tier's compensation when owned),
    /// clears the pending prize, saves at once and reports the collector
    /// achievement from ten owned items on.
    static Outcome Award(UserData& user, SpriteList prize);

    /// Awards a stored pending prize, if any (the next start after a spin
    /// whose reveal never came).
    static std::optional<Outcome> AwardPending(UserData& user);

    static std::string Encode(SpriteList prize);
    static std::optional<SpriteList> Decode(const std::string& text);
};

} // namespace tambrell

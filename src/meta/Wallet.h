#pragma once
// The player's record as the meta-game changes it: dollars credited without
// wrapping, and every change stored at once (flushed).

#include <cstdint>
#include <string>

namespace tambrell {

struct UserData;

struct Wallet {
    Wallet() = delete;

    /// The player record, or null before sign-in has loaded it.
    static UserData* Player();
    /// Adds `dollars` to UserTotalDollar, saturating at the largest balance
    /// rather than wrapping into a negative one; returns what was added.
    static long long Credit(UserData& user, long long dollars);
    /// Stores the player record with a flush; false when it could not be.
    static bool Save();
    /// Reports progress 100 on an achievement (the answer is ignored).
    static void ReportAchievement(const std::string& id);
};

} // namespace tambrell

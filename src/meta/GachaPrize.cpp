/*
 * Carries a spin's prize from payment to award through the stored settings. Pay takes the price
 * and stores the encoded prize with the player record, and Award later applies the prize and
 * clears the stored one, both through SaveTogether. AwardPending joins Pending and Award to finish
 * a spin that was cut short. The saves take no record as argument, so the UserData passed in must
 * be the one that the player preferences save.
 */
#include "meta/GachaPrize.h"

#include "core/Const.h"
#include "core/Manager.h"
#include "data/PlayerPrefManager.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/GameServices.h"
#include "engine/storage/SettingsStore.h"

namespace tambrell {
namespace {

engine::SettingsStore* Store() {
    auto* engine = engine::Engine::Current();
    return engine ? engine->GetPlatform().Storage.get() : nullptr;
}

/// The player record and the pending prize, written out in one flush.
bool SaveTogether(const std::string& pending) {
    auto* store = Store();
    auto* manager = Manager::GetInstance();
    if (!store || !manager || !manager->PlayerPref) {
        engine::Log::Error("gacha: no stored settings to save the spin in");
        return false;
    }
    // If the record cannot be saved, the pending key is not touched. Both writes come before the
    // single flush, so the payment and its prize are stored together.
    if (!manager->PlayerPref->SaveTable<UserData>(false)) return false;
    store->Set(GachaPrize::PENDING_KEY, pending);
    auto result = store->Flush();
    if (!result.Ok) engine::Log::Error("gacha: the spin could not be saved: {}", result.Error);
    return result.Ok;
}

} // namespace

// Set against the price of 500, a duplicate Metal item costs the player 350 net, while a duplicate
// Gold one gains 100.
int GachaPrize::Compensation(ItemTier tier) {
    switch (tier) {
    case ItemTier::Metal: return 150;
    case ItemTier::Bronze: return 200;
    case ItemTier::Silver: return 400;
    case ItemTier::Gold: return 600;
    case ItemTier::Diamond: return 700;
    }
    return 0;
}

// Walks the known item ids, not the dictionary, so an entry under an unknown id is not counted,
// nor is one that exists without being purchased.
int GachaPrize::CountOwned(const UserData& user) {
    int owned = 0;
    for (auto id : Enum::Values<ItemId>()) {
        auto it = user.ItemDictionary.find(id);
        if (it != user.ItemDictionary.end() && it->second.IsPurchased) ++owned;
    }
    return owned;
}

// Storing names instead of numbers keeps a saved prize valid if the enumerators are ever
// reordered.
std::string GachaPrize::Encode(SpriteList prize) {
    return std::string(Enum::Name(prize.ItemId)) + "/" + std::string(Enum::Name(prize.ItemTier));
}

// Splits at the first slash and needs both halves to parse, so a half-readable prize is refused as
// a whole.
std::optional<SpriteList> GachaPrize::Decode(const std::string& text) {
    auto slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    auto item = Enum::Parse<ItemId>(std::string_view(text).substr(0, slash));
    auto tier = Enum::Parse<ItemTier>(std::string_view(text).substr(slash + 1));
    if (!item || !tier) return std::nullopt;
    return SpriteList{*item, *tier};
}

bool GachaPrize::Pay(UserData& user, SpriteList prize) {
    if (user.UserTotalDollar < PRICE) return false;
    // The price comes off before the save because the save writes the record as it stands. On
    // failure it is added back.
    user.UserTotalDollar -= PRICE;
    if (SaveTogether(Encode(prize))) return true;
    user.UserTotalDollar += PRICE;
    return false;
}

std::optional<SpriteList> GachaPrize::Pending() {
    auto* store = Store();
    if (!store) return std::nullopt;
    auto stored = store->Get(PENDING_KEY);
    if (!stored || stored->empty()) return std::nullopt;
    auto prize = Decode(*stored);
    // The unreadable text stays stored until a later Pay or Award writes the key again.
    if (!prize)
        engine::Log::Error("gacha: the stored pending prize \"{}\" names no item and tier; it is left as it is",
                           *stored);
    return prize;
}

GachaPrize::Outcome GachaPrize::Award(UserData& user, SpriteList prize) {
    Outcome out;
    out.Prize = prize;
    // Creates the entry when the item is new to the player, which is why its id is filled in next.
    auto& entry = user.ItemDictionary[prize.ItemId];
    entry.ItemId = prize.ItemId;
    if (entry.IsPurchased) {
        out.WasOwned = true;
        out.Dollars = Compensation(prize.ItemTier);
        user.UserTotalDollar += out.Dollars;
    } else {
        entry.IsPurchased = true;
    }
    // Counted after the entry is marked, so a new item on top of nine owned ones makes 10 and
    // reports the achievement. Later awards report it again.
    out.OwnedCount = CountOwned(user);
    if (out.OwnedCount >= COLLECTOR_ITEMS)
        if (auto* engine = engine::Engine::Current())
            if (auto& games = engine->GetPlatform().Games) games->ReportAchievement(Const::ACHIEVEMENT_COLLECTOR, 100);
    SaveTogether("");
    return out;
}

std::optional<GachaPrize::Outcome> GachaPrize::AwardPending(UserData& user) {
    auto prize = Pending();
    if (!prize) return std::nullopt;
    auto out = Award(user, *prize);
    engine::Log::Info("gacha: the prize of an unfinished spin was given at start: {} ({})", Enum::Name(prize->ItemId),
                      out.WasOwned ? "owned, " + std::to_string(out.Dollars) + " dollars" : "new");
    return out;
}

} // namespace tambrell

/*
 * Checks the panel's fields and then runs one action on the real gacha: preview, give, force a
 * spin or test the odds. The item actions start with ReadItem, which turns the field into an item
 * and its tier or reports the refusal itself, so callers just return false. Giving goes through
 * the sandbox and forcing through the slot machine's manager; both use LeavePanels to clear the
 * way for the gacha panel. Each outcome ends in Say, which keeps the message, logs it and shows
 * it.
 */
#include "devtools/GachaTester.h"

#include "data/DataSelf.h"
#include "data/UserData.h"
#include "devtools/DevTextInput.h"
#include "devtools/Sandbox.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/Label.h"
#include "meta/GachaPrize.h"
#include "meta/SlotMachineItem.h"
#include "meta/SlotMachineManager.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace tambrell {
namespace {

// Also the bound for the item field: numbers 0 to ITEM_COUNT - 1 are cast straight to ItemId,
// which relies on the ids running from 0 without gaps.
const int ITEM_COUNT = static_cast<int>(Enum::Values<ItemId>().size());

bool Owned(ItemId id) {
    auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr;
    if (!user) return false;
    auto it = user->ItemDictionary.find(id);
    // An entry in the dictionary is not enough; the item counts as owned only once it is marked
    // purchased.
    return it != user->ItemDictionary.end() && it->second.IsPurchased;
}

} // namespace

void GachaTester::Say(std::string message, bool refused) {
    _message = std::move(message);
    if (refused) engine::Log::Warning("gacha tester: {}", _message);
    else engine::Log::Info("gacha tester: {}", _message);
    if (auto* label = Message.Get()) label->text = _message;
}

std::optional<std::pair<ItemId, ItemTier>> GachaTester::ReadItem() {
    if (!ItemInput) {
        Say("Item: no such field on the panel", true);
        return std::nullopt;
    }
    std::string why;
    auto value = SANDBOX::ReadInt(ItemInput->Text(), 0, ITEM_COUNT - 1, &why);
    if (!value) {
        Say(fmt::format("Item {}; nothing changed", why), true);
        return std::nullopt;
    }
    auto id = static_cast<ItemId>(*value);
    // A number within range can still be an item that the gacha does not hold, so the tier lookup
    // is a second check.
    auto tier = SANDBOX::GachaTier(id);
    if (!tier) {
        Say(fmt::format("Item {} is in no row of the gacha table; nothing changed", *value), true);
        return std::nullopt;
    }
    return std::make_pair(id, *tier);
}

void GachaTester::Step(int by) {
    int at = 0;
    if (ItemInput)
        if (auto value = SANDBOX::ReadInt(ItemInput->Text(), 0, ITEM_COUNT - 1)) at = *value;
    // The remainder of a negative number is negative in C++, hence the added count. With 10 items,
    // stepping back from 0 gives -1, then 9, and the last remainder leaves 9; stepping on from 9
    // gives 0.
    at = ((at + by) % ITEM_COUNT + ITEM_COUNT) % ITEM_COUNT;
    if (ItemInput) ItemInput->SetText(std::to_string(at));
    PreviewItem();
}

void GachaTester::OnEnable() {
    // Not while the scene is still wiring it.
    if (ItemInput && Preview) PreviewItem();
}

bool GachaTester::PreviewItem() {
    auto item = ReadItem();
    if (!item) return false;
    auto [id, tier] = *item;
    if (auto* face = Preview.Get()) face->SetImage(id, tier);
    bool owned = Owned(id);
    if (auto* label = PreviewText.Get())
        label->text = fmt::format("{}, {}, {}", Enum::Name(id), Enum::Name(tier),
                                  owned ? fmt::format("owned: a prize pays {}", GachaPrize::Compensation(tier))
                                        : std::string("not owned yet"));
    Say(fmt::format("item {} previewed", static_cast<int>(id)), false);
    return true;
}

bool GachaTester::GivePrize() {
    auto item = ReadItem();
    if (!item) return false;
    if (!Sandbox) {
        Say("there is no sandbox to give the prize; nothing changed", true);
        return false;
    }
    // Checked before LeavePanels, so this refusal leaves the panels up with its message in view.
    // SetGacha makes a similar check of its own.
    if (auto* manager = SlotMachineManager.Get(); manager && manager->IsPlaying()) {
        Say("a spin is running; nothing changed", true);
        return false;
    }
    if (LeavePanels) LeavePanels();
    // SetGacha can still refuse, for instance while a prize popup is up; its own message is then
    // passed on as the tester's.
    if (!Sandbox->SetGacha(item->first)) {
        Say(Sandbox->LastMessage(), true);
        return false;
    }
    Say(Sandbox->LastMessage(), false);
    return true;
}

bool GachaTester::ForceNextSpin() {
    auto item = ReadItem();
    if (!item) return false;
    auto* manager = SlotMachineManager.Get();
    if (!manager) {
        Say("there is no slot machine in the scene; nothing changed", true);
        return false;
    }
    // The prize is set before the gacha panel opens, so it is already in place for the first spin
    // made there. Without a sandbox the panel stays shut, but the prize remains forced.
    manager->ForceNextPrize(SpriteList{item->first, item->second});
    Say(fmt::format("the next paid spin stops on {} ({})", Enum::Name(item->first), Enum::Name(item->second)), false);
    OpenGacha();
    return true;
}

bool GachaTester::ClearForcedSpin() {
    auto* manager = SlotMachineManager.Get();
    if (!manager) {
        Say("there is no slot machine in the scene; nothing changed", true);
        return false;
    }
    if (!manager->ForcedPrize()) {
        Say("no spin is forced; nothing changed", true);
        return false;
    }
    manager->ForceNextPrize(std::nullopt);
    Say("the next paid spin draws as usual", false);
    return true;
}

void GachaTester::OpenGacha() {
    if (!Sandbox) return;
    if (LeavePanels) LeavePanels();
    Sandbox->SetActiveGacha(true);
}

bool GachaTester::CheckOdds() {
    if (!DrawsInput) {
        Say("Draws: no such field on the panel", true);
        return false;
    }
    std::string why;
    auto draws = SANDBOX::ReadInt(DrawsInput->Text(), 1, MAX_DRAWS, &why);
    if (!draws) {
        Say(fmt::format("Draws {}; nothing changed", why), true);
        return false;
    }
    auto* manager = SlotMachineManager.Get();
    if (!manager || !manager->IsInitialized()) {
        Say("the gacha's tables are not loaded yet; nothing changed", true);
        return false;
    }
    // A generator of its own, repeatable for the run's seed: the game's
    // sequence (and so a seeded run) is untouched by a check.
    engine::Random random(GetEngine().GetRandom().GetSeed() + ++_checks);
    std::array<int, 5> counts{};
    // The tier's number is the index into counts; at() throws on a tier outside the five instead
    // of writing past the array.
    for (int i = 0; i < *draws; ++i) ++counts.at(static_cast<std::size_t>(manager->Draw().Draw(random).ItemTier));
    OddsResult result;
    result.Draws = *draws;
    auto shown = manager->Draw().Odds();
    std::string text = fmt::format("{} draws: tier, shown, drawn", *draws);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        result.Shown[i] = shown[i];
        result.Drawn[i] = 100.0 * counts[i] / *draws;
        // Both figures are percentages, so the gap is in points: 20.00 shown against 20.12 drawn
        // is a gap of 0.12.
        result.LargestGap = std::max(result.LargestGap, std::abs(result.Drawn[i] - result.Shown[i]));
        text += fmt::format("\n{}: {:.2f}% / {:.2f}%", Enum::Name(static_cast<ItemTier>(i)), result.Shown[i],
                            result.Drawn[i]);
    }
    if (auto* label = OddsText.Get()) label->text = text;
    // Stored only after a full check; a refused one leaves the last result for LastOdds.
    _odds = result;
    Say(fmt::format("largest gap {:.2f} points over {} draws", result.LargestGap, *draws), false);
    return true;
}

} // namespace tambrell

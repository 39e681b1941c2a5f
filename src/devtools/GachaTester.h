#pragma once
// The gacha prize tester of the developer panels (shown only with `--dev`).
// It works on the real gacha: the draw, the slot machine's controller and
// the prize popup.
//
// - Preview: the chosen item's face, tier and owned state, as the reel and
//   the popup would show it. Changes nothing.
// - Give: the sandbox gives the item through the prize popup over the gacha
//   panel; the record changes and is saved as for a prize won on the reel.
// - Force next spin: the next paid spin stops on the chosen item; the spin
//   itself is paid, stored and revealed like any other. Clear forced spin
//   takes that back before it is used.
// - Check odds: many draws on a generator of the tester's own (the game's
//   random sequence is left as it was), set against the figures the player
//   is shown. Changes nothing.
//
// The item and the number of draws are read whole as decimal numbers and
// checked before anything happens; a refusal says which field was wrong on
// the tester's message line and changes nothing.

#include "core/Enum.h"
#include "engine/core/Object.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {
class Label;
}

namespace tambrell {

class DevTextInput;
class SANDBOX;
class SlotMachineItem;
class SlotMachineManager;

class GachaTester : public engine::Component {
public:
    static constexpr int DEFAULT_DRAWS = 100000;
    static constexpr int MAX_DRAWS = 1000000;

    // Set in the scene.
    engine::Ref<tambrell::SANDBOX> Sandbox;
    engine::Ref<tambrell::SlotMachineManager> SlotMachineManager;
    engine::Ref<DevTextInput> ItemInput;
    engine::Ref<DevTextInput> DrawsInput;
    /// The previewed face (pictures from the slot machine's catalogue).
    engine::Ref<SlotMachineItem> Preview;
    engine::Ref<engine::Label> PreviewText;
    engine::Ref<engine::Label> OddsText;
    engine::Ref<engine::Label> Message;
    /// Puts the developer panels away before the gacha panel comes up.
    std::function<void()> LeavePanels;

    /// The item field moves by `by` through the items (round at the ends) and
    /// the new item is previewed; an unreadable field starts from item 0.
    void Step(int by);
    bool PreviewItem();
    bool GivePrize();
    bool ForceNextSpin();
    /// False (and said) when no spin was forced.
    bool ClearForcedSpin();
    /// Shows the gacha panel as the menu's button does.
    void OpenGacha();
    bool CheckOdds();

    struct OddsResult {
        int Draws = 0;
        /// Percent by tier: the figures shown to the player, and as drawn.
        std::array<double, 5> Shown{};
        std::array<double, 5> Drawn{};
        /// Largest difference, in percentage points.
        double LargestGap = 0;
    };
    const std::optional<OddsResult>& LastOdds() const { return _odds; }
    const std::string& LastMessage() const { return _message; }

protected:
    /// The face shows the field's item whenever the tester opens.
    void OnEnable() override;

private:
    /// The item field as an item of the gacha table, with its tier.
    std::optional<std::pair<ItemId, ItemTier>> ReadItem();
    void Say(std::string message, bool refused);

    std::optional<OddsResult> _odds;
    std::string _message;
    std::uint64_t _checks = 0;
};

} // namespace tambrell

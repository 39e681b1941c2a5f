#pragma once
// The gacha panel's controller: the draw tables, the five faces the reel
// starts from, the picture catalogue, the price and the back button.
//
// A spin is paid for and its prize drawn in the same step, and both reach
// the disk in one save (GachaPrize); the reel then brings that prize to the
// pay line and the prize popup gives it. A prize whose reveal never came
// (the window closed, the panel went away mid-spin) is given at init, or at
// once when the panel is hidden mid-spin.

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "meta/GachaDraw.h"
#include "meta/GachaRecords.h"

#include <functional>
#include <optional>
#include <vector>

namespace engine {
class Button;
}

namespace tambrell {

class SlotMachine;

class SlotMachineManager : public engine::Component {
public:
    // Set in the scene.
    engine::Ref<SlotMachine> Gacha;
    /// Exactly five faces; only ever overwritten by index.
    std::vector<SpriteList> ImageList = std::vector<SpriteList>(5);
    tambrell::GachaList GachaList;
    /// The panel's back button (its object is hidden during a spin).
    engine::Ref<engine::Button> BackButton;
    /// Draws the picture catalogue the first time pictures are needed (the
    /// scene gives the item painter; empty: no pictures).
    std::function<tambrell::GachaList()> DrawPictures;
    /// Refreshes the dollar counters of the screen (the game screen's
    /// RefreshNumber); empty: nothing to refresh.
    std::function<void()> RefreshNumber;

    /// Builds the draw from the static tables, once per run, and gives a
    /// prize left pending by an earlier run. The tables must be loaded.
    void init();
    bool IsInitialized() const { return !_draw.Empty(); }

    void PlayGacha();
    SpriteList RandomGacha();
    void RandomListGacha();
    void SetDefaultList(int x, ItemId item, ItemTier tier);
    void SetGacha();
    void SetUIOnPlay(bool check);
    /// A paid spin is running.
    bool IsPlaying() const { return _isPlay; }
    /// The prize of the next paid spin instead of a draw; it is paid for and
    /// stored like any prize, and used once. Only the developer panels set it.
    void ForceNextPrize(std::optional<SpriteList> prize) { _forcedPrize = prize; }
    const std::optional<SpriteList>& ForcedPrize() const { return _forcedPrize; }

    /// First matching catalogue entry, or none (drawn on first use).
    std::shared_ptr<engine::Texture> GetItemSprite(ItemId id);
    std::shared_ptr<engine::Texture> GetTierSprite(ItemTier tier);
    /// Draws the catalogue now unless it is drawn already.
    void EnsurePictures();

    const GachaDraw& Draw() const { return _draw; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    engine::Routine StartMachine();

    GachaDraw _draw;
    bool _isPlay = false;
    bool _picturesDrawn = false;
    std::optional<SpriteList> _forcedPrize;
};

} // namespace tambrell

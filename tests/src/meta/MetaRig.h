#pragma once
// The gacha and inventory panels built into the running game scene as the
// game screen builds them, with counters for their back and refresh hooks.

#include "GameHarness.h"

#include "content/MetaPanels.h"
#include "data/DataSelf.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "meta/InventoryUI.h"
#include "meta/PopupGacha.h"
#include "meta/SlotMachine.h"
#include "meta/SlotMachineItem.h"
#include "meta/SlotMachineManager.h"
#include "popups/PopupBase.h"
#include "screens/GameScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tambrell::test {

struct MetaRig {
    GameHarness& H;
    SlotMachineManager* Gacha = nullptr;
    InventoryUI* Inventory = nullptr;
    int GachaBacks = 0;
    int InventoryBacks = 0;
    int Refreshes = 0;

    explicit MetaRig(GameHarness& h) : H(h) {
        auto& canvas = h.Engine().CreateObject("MetaCanvas");
        canvas.AddComponent<engine::Canvas>();
        auto& gachaRoot = canvas.CreateChild("Gacha");
        Gacha = &content::BuildGachaPanel(gachaRoot, {[this] { ++GachaBacks; }, [this] { ++Refreshes; }});
        auto& inventoryRoot = canvas.CreateChild("Inventory");
        auto* screen = GameScreen::Current();
        Inventory = &content::BuildInventoryPanel(
            inventoryRoot, {[this] { ++InventoryBacks; }, screen ? screen->StageSettings.Get() : nullptr, Gacha});
        Gacha->init();
        Inventory->Init();
        // The rig's panels stand in for the scene's own: the menu is hidden,
        // as while one of its panels is open, so its Escape does not ask to quit.
        if (screen && screen->MenuUI) screen->MenuUI->SetActive(false);
        // The sign-in's prompts finish closing.
        h.RunUntil([] { return !PopupBase::AlredyTriggerClose(); }, 5);
    }

    UserData& User() { return *DataSelf::GetInstance()->User(); }
    engine::SceneObject& GachaRoot() { return Gacha->Owner(); }
    SlotMachine& Machine() { return *Gacha->Gacha; }
    PopupGacha& Prize() { return *Machine().PopupGacha; }

    void OpenGacha() {
        GachaRoot().SetActive(true);
        H.RunFrames(2);
    }
    /// Presses the spin button as a tap does.
    void PressSpin() {
        GachaRoot().Find("SpinButton")->GetComponent<engine::Button>()->Press();
        H.RunSeconds(0.4);
    }
    bool RunUntilPrizeShown(double seconds = 30) {
        return H.RunUntil([this] { return Prize().IsPopupActive(); }, seconds);
    }
    void ClosePrize() {
        H.RunSeconds(0.5);
        Prize().CloseButton->Press();
        H.RunSeconds(0.5);
    }

    /// The reel's face nearest the pay line drawn on the machine, and how far
    /// its centre is from the line, in screen pixels.
    std::pair<SlotMachineItem*, float> FaceOnPayLine() {
        float w = static_cast<float>(H.Engine().ScreenWidth()), h = static_cast<float>(H.Engine().ScreenHeight());
        auto centre = [&](engine::SceneObject& o) {
            auto r = engine::UiLayout::Of(o, w, h).Area;
            return r.y + r.height / 2;
        };
        float line = centre(*GachaRoot().Find("Machine/PayLine"));
        SlotMachineItem* best = nullptr;
        float bestDistance = 1e9f;
        for (auto& ref : Machine().slotItemList) {
            float d = std::abs(centre(ref->Owner()) - line);
            if (d < bestDistance) {
                bestDistance = d;
                best = ref.Get();
            }
        }
        return {best, bestDistance};
    }
};

} // namespace tambrell::test

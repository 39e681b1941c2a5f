// The gacha panel: a slot machine with one reel behind a window of three
// faces, the pay line across the middle face, the spin button under it, an
// odds button beside it, the back button at the top, the odds list and the
// prize popup (its reveal in GachaReveal).
//
// The reel's faces stand one face height apart above the reel's origin,
// which sits half a face above the window's bottom edge: face 0 fills the
// bottom slot, face 1 the middle, face 2 the top, and the faces further up
// wait out of sight. When the reel stops it has moved one face down, so
// face 2 of the reel's list stands in the middle slot, on the pay line: that
// face is the prize (PayLineIndex 2).
#include "content/Fonts.h"
#include "content/GachaReveal.h"
#include "content/MetaPanels.h"
#include "content/MetaWidgets.h"
#include "content/Palette.h"
#include "data/DataSelf.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "meta/GachaPrize.h"
#include "meta/PopupGacha.h"
#include "meta/SlotMachine.h"
#include "meta/SlotMachineItem.h"
#include "meta/SlotMachineManager.h"
#include "popups/PopupBase.h"
#include "ui/AnimatedButton.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"
#include "ui/TranslatedText.h"

#include <cstdio>

namespace tambrell::content {
namespace {

using engine::Vec2;
using engine::ui::UiBuilder;

constexpr float FACE = 250;     // one face's height, reference units
constexpr float FACE_GAP = 18;  // between two faces
constexpr int FACES = 5;

/// A face: the tier background, the item over it.
SlotMachineItem& MakeFace(UiBuilder parent, const std::string& name, float side, SlotMachineManager& manager) {
    auto face = parent.Node(name);
    face.Fixed({0.5f, 0.5f}, {side, side});
    auto bg = face.Panel("Tier").Color({1, 1, 1, 1}).Rounded(0.16f).Raycast(false);
    auto item = face.Panel("Item").Inset(side * 0.08f).Color({1, 1, 1, 1}).Raycast(false);
    item.GetImage()->preserveAspect = 1;
    auto& slot = face.Object().AddComponent<SlotMachineItem>();
    slot.SlotMachineManager = engine::Ref(&manager);
    slot.ItemGradeBgImage = engine::Ref(bg.GetImage());
    slot.ItemImage = engine::Ref(item.GetImage());
    return slot;
}

std::string Percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", value);
    return text;
}

/// The odds list: each tier's chance as the draw gives it.
PopupBase& BuildOdds(UiBuilder root) {
    auto holder = root.Node("PopupOdds");
    auto& popup = holder.Object().AddComponent<PopupBase>();
    auto panel = meta_ui::PopupFrame(holder.Object(), popup, {860, 1000});
    meta_ui::Caption(panel, "Title", "Gacha/OddsTitle", {0.06f, 0.84f}, {0.94f, 0.96f}, 0.034f, palette::Night);
    for (auto tier : Enum::Values<ItemTier>()) {
        int i = static_cast<int>(tier);
        float top = 0.78f - 0.105f * static_cast<float>(i);
        auto row = panel.Node(std::string("Row") + std::string(Enum::Name(tier)));
        row.Anchors({0.08f, top - 0.09f}, {0.92f, top});
        row.Panel("Swatch").Fixed({0.08f, 0.5f}, {70, 70}).Color(palette::Night).Rounded(0.5f).Raycast(false);
        meta_ui::Caption(row, "Name", std::string("Tier/") + std::string(Enum::Name(tier)), {0.18f, 0.05f},
                         {0.6f, 0.95f}, 0.026f, palette::Night)
            ->Owner()
            .GetComponent<engine::Label>()
            ->alignment = engine::TextStyle::Alignment::Left;
        auto figure = row.Text("Figure", "");
        figure.Anchors({0.6f, 0.05f}, {1, 0.95f}).LineHeight(0.026f).Color(palette::Night);
        figure.GetLabel()->font = DisplayFont();
        figure.GetLabel()->alignment = engine::TextStyle::Alignment::Right;
    }
    meta_ui::Caption(panel, "Note", "Gacha/OddsNote", {0.08f, 0.2f}, {0.92f, 0.25f}, 0.018f, palette::Deep);
    engine::Ref<PopupBase> self(&popup);
    auto close = meta_ui::MakeButton(panel, "CloseButton", "Popup/Ok", palette::Felt, {0.5f, 0.1f}, {340, 124}, {0, 0},
                                     [self] {
                                         if (auto* p = self.Get()) p->DeactivatePopup();
                                     });
    close.Selector->IsForPopup = true;
    close.Selector->PopupStack = 1;
    auto& first = panel.Object().AddComponent<DefaultSelector>();
    first.SetDefault(close.Selector, {});
    popup.CloseButton = engine::Ref(close.Button);
    popup.ButtonList = {popup.CloseButton};
    // The figures and the swatches' pictures are filled when the list opens
    // (the draw is built after sign-in).
    return popup;
}

} // namespace

SlotMachineManager& BuildGachaPanel(engine::SceneObject& rootObject, const GachaPanelHooks& hooks) {
    auto& engine = rootObject.GetEngine();
    engine.BeginBuild();
    if (!rootObject.GetComponent<engine::RectTransform>()) rootObject.AddComponent<engine::RectTransform>();
    UiBuilder root(rootObject);
    root.Panel("Background").Color(palette::Night).Raycast(true);
    meta_ui::Caption(root, "Title", "Menu/Gacha", {0.2f, 0.88f}, {0.8f, 0.96f}, 0.05f, palette::Gold);

    auto& manager = rootObject.AddComponent<SlotMachineManager>();
    engine::Engine* enginePtr = &engine;
    manager.DrawPictures = [enginePtr] { return DrawItemPictures(*enginePtr); };

    // Dollars, kept fresh with the screen's own counters.
    auto dollars = root.Text("Dollars", "");
    dollars.Anchors({0.55f, 0.83f}, {0.95f, 0.88f}).LineHeight(0.03f).Color(palette::Cream);
    dollars.GetLabel()->font = DisplayFont();
    dollars.GetLabel()->alignment = engine::TextStyle::Alignment::Right;
    engine::Ref<engine::Label> dollarText(dollars.GetLabel());
    auto showDollars = [dollarText] {
        auto* user = DataSelf::Existing() ? DataSelf::Existing()->User() : nullptr;
        if (auto* label = dollarText.Get(); label && user) label->text = "$ " + std::to_string(user->UserTotalDollar);
    };
    auto screenRefresh = hooks.RefreshNumber;
    manager.RefreshNumber = [showDollars, screenRefresh] {
        showDollars();
        if (screenRefresh) screenRefresh();
    };

    // The machine.
    const float windowHeight = 3 * FACE;
    auto body = root.Panel("Machine");
    body.Fixed({0.5f, 0.52f}, {620, windowHeight + 300}).Color(palette::Deep).Rounded(0.1f).Raycast(false);
    body.Panel("Crown").Fixed({0.5f, 1}, {420, 90}, {0, -10}).Color(palette::Ball).Rounded(0.5f).Raycast(false);
    // Under the crown, above the window.
    meta_ui::Caption(body, "Price", "Gacha/Price", {0.1f, 0.87f}, {0.9f, 0.94f}, 0.022f, palette::Cream);
    auto window = body.Panel("Window");
    window.Fixed({0.5f, 0.5f}, {FACE + 80, windowHeight}).Color(palette::Cream).Rounded(0.08f).Raycast(false);
    auto& clip = window.Object().AddComponent<engine::ScrollView>();
    clip.Vertical = false;
    clip.Horizontal = false;
    clip.Inertia = false;
    auto origin = window.Node("ReelOrigin");
    origin.Fixed({0.5f, 0}, {0, 0}, {0, FACE / 2});
    auto reel = origin.Node("Reel");
    reel.Fixed({0.5f, 0.5f}, {0, 0});
    auto& machine = reel.Object().AddComponent<SlotMachine>();
    machine.itemHeightUnit = FACE;
    machine.PayLineIndex = 2;
    machine.SlotMachineManager = engine::Ref(&manager);
    // Idle: a face every 1.6 s. Paid: three faces speeding up, a fast run,
    // slowing down over the last faces, then the stop out past the pay line
    // and back onto it.
    machine.smTimes = {{1, 1.6f}, {3, 0.9f}, {16, 1.4f}, {5, 1.1f}, {2, 0.9f}, {1, 0}};
    for (int i = 0; i < FACES; ++i) {
        auto& face = MakeFace(reel, "Face" + std::to_string(i), FACE - FACE_GAP, manager);
        machine.slotItemList.emplace_back(&face);
    }
    // The pay line across the middle slot: two pointers and a thin band.
    auto payLine = body.Node("PayLine");
    payLine.Fixed({0.5f, 0.5f}, {FACE + 150, FACE - 4});
    payLine.Panel("Band").Fixed({0.5f, 0.5f}, {FACE + 80, 8}, {0, -(FACE / 2) + 2}).Color(palette::Gold).Raycast(false);
    payLine.Panel("BandTop").Fixed({0.5f, 0.5f}, {FACE + 80, 8}, {0, FACE / 2 - 2}).Color(palette::Gold).Raycast(false);
    payLine.Panel("Left").Fixed({0, 0.5f}, {34, 60}).Color(palette::Gold).Rounded(0.3f).Raycast(false);
    payLine.Panel("Right").Fixed({1, 0.5f}, {34, 60}).Color(palette::Gold).Rounded(0.3f).Raycast(false);
    manager.Gacha = engine::Ref(&machine);

    engine::Ref<SlotMachineManager> gacha(&manager);
    auto spin = meta_ui::MakeButton(root, "SpinButton", "Gacha/Spin", palette::Ball, {0.5f, 0.2f}, {440, 150}, {0, 0},
                                    [gacha] {
                                        if (auto* m = gacha.Get()) m->PlayGacha();
                                    });
    spin.Animated->IsUnactiveOnEnable = true;
    machine.AnimatedButton = engine::Ref(spin.Animated);

    // The odds list and its button.
    auto& odds = BuildOdds(root);
    engine::Ref<PopupBase> oddsRef(&odds);
    std::vector<engine::Ref<engine::Label>> figures;
    for (auto tier : Enum::Values<ItemTier>())
        figures.emplace_back(odds.Owner().Find(std::string("Content/Row") + std::string(Enum::Name(tier)) + "/Figure")
                                 ->GetComponent<engine::Label>());
    std::vector<engine::Ref<engine::Image>> swatches;
    for (auto tier : Enum::Values<ItemTier>())
        swatches.emplace_back(odds.Owner().Find(std::string("Content/Row") + std::string(Enum::Name(tier)) + "/Swatch")
                                  ->GetComponent<engine::Image>());
    auto oddsButton = meta_ui::MakeButton(root, "OddsButton", "Gacha/Odds", palette::Felt, {0.5f, 0.1f}, {300, 100},
                                          {0, 0}, [gacha, oddsRef, figures, swatches] {
                                              auto* m = gacha.Get();
                                              auto* popup = oddsRef.Get();
                                              if (!m || !popup) return;
                                              if (!m->IsInitialized()) m->init();
                                              auto chances = m->Draw().Odds();
                                              for (std::size_t i = 0; i < figures.size(); ++i) {
                                                  if (auto* label = figures[i].Get()) label->text = Percent(chances[i]);
                                                  if (auto* swatch = swatches[i].Get()) {
                                                      swatch->Sprite = m->GetTierSprite(static_cast<ItemTier>(i));
                                                      if (swatch->Sprite) swatch->color = {1, 1, 1, 1};
                                                  }
                                              }
                                              popup->ActivatePopup();
                                          });

    auto back = meta_ui::MakeButton(root, "BackButton", "Gacha/Back", palette::Deep, {0.12f, 0.92f}, {200, 100},
                                    {0, 0}, hooks.OnBack);
    manager.BackButton = engine::Ref(back.Button);

    // The prize popup, above everything of the panel.
    auto prizeHolder = root.Node("PopupGacha");
    auto& prize = prizeHolder.Object().AddComponent<PopupGacha>();
    auto prizePanel = BuildPrizeBackdrop(prizeHolder.Object(), prize, {820, 1000});
    const Vec2 prizeAt{0.5f, 0.6f};
    const float prizeSide = 380;
    auto glow = prizePanel.Panel("Glow");
    glow.Fixed(prizeAt, {460, 460}).Color(palette::Gold.WithAlpha(0.35f)).Ellipse().Raycast(false);
    auto& shown = MakeFace(prizePanel, "Face", prizeSide, manager);
    shown.Owner().GetComponent<engine::RectTransform>()->AnchorMin = prizeAt;
    shown.Owner().GetComponent<engine::RectTransform>()->AnchorMax = prizeAt;
    auto newGroup = prizePanel.Node("NewItem");
    meta_ui::Caption(newGroup, "Text", "Gacha/NewItem", {0.06f, 0.86f}, {0.94f, 0.97f}, 0.042f, palette::Ball);
    // Its tier named under it (set with the prize).
    auto* tierName = meta_ui::Caption(newGroup, "Tier", "", {0.1f, 0.25f}, {0.9f, 0.34f}, 0.034f, palette::Deep);
    auto ownedGroup = prizePanel.Node("OwnedItem");
    meta_ui::Caption(ownedGroup, "Text", "Gacha/OwnedItem", {0.06f, 0.86f}, {0.94f, 0.97f}, 0.03f, palette::Deep);
    auto amount = ownedGroup.Text("Dollar", "");
    amount.Anchors({0.2f, 0.23f}, {0.8f, 0.35f}).LineHeight(0.05f).Color(palette::Felt);
    amount.GetLabel()->font = DisplayFont();
    ownedGroup.Object().SetActive(false);
    engine::Ref<PopupGacha> prizeRef(&prize);
    auto ok = meta_ui::MakeButton(prizePanel, "CloseButton", "Popup/Ok", palette::Felt, {0.5f, 0.09f}, {340, 124},
                                  {0, 0}, [prizeRef] {
                                      if (auto* p = prizeRef.Get()) p->Close();
                                  });
    ok.Selector->IsForPopup = true;
    ok.Selector->PopupStack = 1;
    prizePanel.Object().AddComponent<DefaultSelector>().SetDefault(ok.Selector, {});
    prize.SlotMachineItem = engine::Ref(&shown);
    prize.SlotMachine = engine::Ref(&machine);
    prize.TextDollar = engine::Ref(amount.GetLabel());
    prize.TierText = engine::Ref(tierName);
    prize.CloseButton = engine::Ref(ok.Button);
    prize.ButtonList = {prize.CloseButton};
    machine.PopupGacha = engine::Ref(&prize);
    // The reveal switches the two groups and animates the prize in.
    AddPrizeReveal(prizeHolder.Object(), prize, prizeAt, prizeSide);

    // Keyboard and pad: back at the top, spin in the middle, odds below.
    meta_ui::LinkColumn(back.Selector, spin.Selector);
    meta_ui::LinkColumn(spin.Selector, oddsButton.Selector);
    back.Selector->SetLink(Enum::SelectDirection::Right, spin.Selector);
    auto& first = rootObject.AddComponent<DefaultSelector>();
    first.SetDefault(spin.Selector, {oddsButton.Selector, back.Selector});

    rootObject.SetActive(false);
    engine.EndBuild();
    showDollars();
    return manager;
}

} // namespace tambrell::content

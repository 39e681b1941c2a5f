// The bonus game's popup: ten closed prize boxes in two rows, each a button
// whose lid comes off to show its amount, wiggling now and then; the way out
// and the offer of three more boxes appear once the player's boxes are open.
#include "content/Content.h"
#include "content/Fonts.h"
#include "content/Palette.h"
#include "content/Focus.h"
#include "content/PopupKit.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiBuilder.h"
#include "core/Helper.h"
#include "ui/FocusKeeper.h"
#include "ui/MenuSelector.h"
#include "meta/BonusPrizeBox.h"
#include "meta/BonusPrizeSettings.h"
#include "ui/TranslatedText.h"

namespace tambrell::content {
namespace {

using engine::Vec2;
using engine::Vec3;
using engine::ui::UiBuilder;
using P = engine::AnimationClip::Property;
using C = engine::Animator::Condition;
using namespace popup_kit;

struct BoxClips {
    std::shared_ptr<engine::AnimationClip> Closed, Show, Rotate;
};

/// Closed (the lid on), Show (the lid off, the amount popping up) and Rotate
/// (a short wiggle of a closed box), on real time like the popup itself.
const BoxClips& PrizeBoxClips() {
    static const BoxClips clips = [] {
        BoxClips c;
        c.Closed = std::make_shared<engine::AnimationClip>("Closed");
        c.Closed->Add("Lid", P::Active, {{0, 1.0f}})
            .Add("Dollar", P::Active, {{0, 0.0f}})
            .Add("", P::LocalScale, {{0, Vec3(1.0f)}})
            .Add("", P::LocalEuler, {{0, Vec3(0.0f)}});
        c.Show = std::make_shared<engine::AnimationClip>("Show");
        c.Show->Add("Lid", P::Active, {{0, 0.0f}})
            .Add("Dollar", P::Active, {{0, 1.0f}})
            .Add("", P::LocalEuler, {{0, Vec3(0.0f)}})
            .Add("", P::LocalScale, {{0, Vec3(0.8f)}, {0.14f, Vec3(1.15f)}, {0.26f, Vec3(1.0f)}});
        c.Rotate = std::make_shared<engine::AnimationClip>("Rotate");
        c.Rotate->Add("", P::LocalEuler,
                      {{0, Vec3(0.0f)}, {0.08f, Vec3(0, 0, 12)}, {0.2f, Vec3(0, 0, -12)}, {0.32f, Vec3(0, 0, 8)},
                       {0.42f, Vec3(0.0f)}});
        return c;
    }();
    return clips;
}

void BuildPrizeBox(UiBuilder prizes, BonusPrizeSettings& popup, int index, Vec2 anchor) {
    auto button = prizes.Button("Box" + std::to_string(index), "");
    button.Fixed(anchor, {140, 210}).Color(palette::Gold).Rounded(0.18f);
    auto& box = button.Object().AddComponent<BonusPrizeBox>();
    box.BonusPrizeSettings = engine::Ref(&popup);
    box.Button = engine::Ref(button.GetButton());
    engine::Ref<BonusPrizeBox> self(&box);
    button.GetButton()->OnClick.AddListener([self] { if (self) self->OpenBox(); });
    auto dollar = button.Text("Dollar", "");
    dollar.Anchors({0.04f, 0.3f}, {0.96f, 0.7f}).LineHeight(0.022f).Color(palette::Deep);
    dollar.GetLabel()->font = DisplayFont();
    dollar.GetLabel()->bestFit = true;
    dollar.GetLabel()->wrap = false;
    box.DollarText = engine::Ref(dollar.GetLabel());
    auto lid = button.Panel("Lid").Inset(10).Color(palette::BallShade).Rounded(0.16f).Raycast(false);
    auto mark = lid.Text("Mark", "?");
    mark.LineHeight(0.04f).Color(palette::Gold);
    mark.GetLabel()->font = DisplayFont();
    mark.GetLabel()->bestFit = true;

    auto& anim = button.Object().AddComponent<engine::Animator>();
    anim.Mode = engine::Animator::UpdateMode::Real;
    const BoxClips& clips = PrizeBoxClips();
    anim.AddState("Closed", clips.Closed).AddState("Show", clips.Show).AddState("Rotate", clips.Rotate);
    anim.AddTransition({"", "Show", {C::Trigger("show")}, false});
    anim.AddTransition({"Closed", "Rotate", {C::Trigger("rotate")}, false});
    anim.AddTransition({"Rotate", "Closed", {}, true});
    box.Anim = engine::Ref(&anim);
    popup.BonusPrizeBox.push_back(engine::Ref(&box));
}

} // namespace

void BuildBonusPrize(engine::SceneObject& root) {
    auto& popup = root.AddComponent<BonusPrizeSettings>();
    auto panel = Frame(root, popup, {940, 1100});
    engine::Ref<BonusPrizeSettings> self(&popup);
    Text(panel, "Title", "Bonus/Title", {0.06f, 0.86f}, {0.94f, 0.97f}, 0.04f, palette::BallShade);
    Text(panel, "Hint", "Bonus/Pick", {0.08f, 0.78f}, {0.92f, 0.86f}, 0.024f);
    auto prizes = panel.Node("Prizes");
    prizes.Anchors({0.06f, 0.2f}, {0.94f, 0.76f});
    // Two rows of five: as many boxes as a bonus game has amounts.
    for (int i = 0; i < BonusPrizeSettings::PRIZE_COUNT; ++i)
        BuildPrizeBox(prizes, popup, i, {0.1f + 0.2f * static_cast<float>(i % 5), i < 5 ? 0.74f : 0.26f});
    // The way out returns to the game-over popup beneath.
    auto done = MakeButton(panel, "MainMenu", "Popup/Ok", CONFIRM, {0.5f, 0.1f}, {-200, 0},
                           [self] { if (self) self->Close(); });
    auto more = MakeButton(panel, "AdsFitur", "Bonus/MoreBoxes", palette::Deep, {0.5f, 0.1f}, {200, 0},
                           [self] { if (self) self->SetFitur(); });
    popup.MainMenu = engine::Ref(&done.Object());
    popup.AdsFitur = engine::Ref(&more.Object());
    done.Object().SetActive(false);
    more.Object().SetActive(false);
    // Keys: the boxes as their two rows, the way out under them.
    std::vector<MenuSelector*> boxes;
    for (auto& box : popup.BonusPrizeBox)
        boxes.push_back(&AddFocus(box->Owner(), box->Button.Get(), 0.18f, panel.GetImage()));
    Helper::SetSelectorBatch(boxes, BonusPrizeSettings::PRIZE_COUNT / 2);
    auto& doneFocus = AddFocus(done.Object(), done.GetButton(), 0.5f, panel.GetImage());
    auto& moreFocus = AddFocus(more.Object(), more.GetButton(), 0.5f, panel.GetImage());
    LinkBoth(doneFocus, Enum::SelectDirection::Right, moreFocus);
    for (std::size_t i = boxes.size() / 2; i < boxes.size(); ++i)
        boxes[i]->SetLink(Enum::SelectDirection::Down, i < boxes.size() * 3 / 4 ? &doneFocus : &moreFocus);
    doneFocus.SetLink(Enum::SelectDirection::Up, boxes[boxes.size() / 2]);
    moreFocus.SetLink(Enum::SelectDirection::Up, boxes.back());
    std::vector<MenuSelector*> all = boxes;
    all.push_back(&doneFocus);
    all.push_back(&moreFocus);
    AddDefaultFocus(panel.Object(), *boxes.front(), all);
    panel.Object().AddComponent<FocusKeeper>().Default = engine::Ref(boxes.front());

    // No close control: the way out appears once the player's boxes are open.
    popup.ButtonList = {engine::Ref(done.GetButton()), engine::Ref(more.GetButton())};
    FadeTextsWith(panel.Object());
}

} // namespace tambrell::content

#include "content/GachaReveal.h"

#include "content/MetaWidgets.h"
#include "content/Palette.h"
#include "content/PopupKit.h"
#include "engine/anim/Animator.h"
#include "engine/anim/EasedKeys.h"
#include "engine/ui/Image.h"
#include "popups/PopupBase.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tambrell::content {
namespace {

using engine::Ease;
using engine::EasedKeys;
using engine::Keyframe;
using engine::Vec2;
using engine::Vec3;
using P = engine::AnimationClip::Property;
using C = engine::Animator::Condition;
using Clip = std::shared_ptr<engine::AnimationClip>;

constexpr int SPARKLES = 8;
/// The whole reveal, the panel's opening included.
constexpr float REVEAL_SECONDS = 0.92f;
constexpr float ITEM_IDLE_SECONDS = 2.4f;
constexpr float DOLLAR_IDLE_SECONDS = 1.6f;
constexpr float GLOW_ALPHA = 0.35f;

std::string SparklePath(int i) { return "Content/Sparkles/Sparkle" + std::to_string(i); }

// A track waits at its first key's value until that key's time, so a pop
// that starts late needs no key at 0.

/// A key list that holds `value` from the start.
std::vector<Keyframe> Hold(float value) { return {{0, value}}; }
std::vector<Keyframe> Hold(Vec3 value) { return {{0, value}}; }

/// The panel popping open as every meta-game popup does, and which group shows.
void AddOpening(engine::AnimationClip& clip, bool newItem) {
    const auto& style = meta_ui::PopupStyle();
    clip.Add("Overlay", P::Active, Hold(1.0f))
        .Add("Content", P::Active, Hold(1.0f))
        .Add("Overlay", P::Alpha, {{0, 0.0f}, {style.OpenSeconds, style.OverlayAlpha}})
        .Add("Content", P::LocalScale,
             {{0, Vec3(style.OpenFrom)}, {style.OpenSeconds * 0.7f, Vec3(style.OpenPeak)},
              {style.OpenSeconds, Vec3(1.0f)}})
        .Add("Content/NewItem", P::Active, Hold(newItem ? 1.0f : 0.0f))
        .Add("Content/OwnedItem", P::Active, Hold(newItem ? 0.0f : 1.0f));
}

/// A new item: the panel opens, the item springs out of nothing past its
/// size and settles, the glow swells, the ring bursts, the sparkles pop, the
/// title stamps down and the tier's name pops up under the item.
Clip ItemReveal() {
    auto clip = std::make_shared<engine::AnimationClip>("ItemReveal");
    AddOpening(*clip, true);
    clip->Add("Content/Face", P::LocalScale, EasedKeys(0.14f, 0.56f, Vec3(0), Vec3(1), Ease::OutBack, 10));
    clip->Add("Content/Glow", P::LocalScale, EasedKeys(0.3f, 0.7f, Vec3(0.2f), Vec3(1), Ease::OutBack, 8))
        .Add("Content/Glow", P::Alpha, {{0.3f, 0.0f}, {0.45f, 0.7f}, {REVEAL_SECONDS, GLOW_ALPHA}});
    clip->Add("Content/Ring", P::LocalScale, EasedKeys(0.36f, 0.82f, Vec3(0.4f), Vec3(1.7f), Ease::OutQuad, 6))
        .Add("Content/Ring", P::Alpha, {{0.35f, 0.0f}, {0.37f, 0.9f}, {0.82f, 0.0f}});
    for (int i = 0; i < SPARKLES; ++i) {
        float at = 0.4f + 0.03f * static_cast<float>(i);
        clip->Add(SparklePath(i), P::LocalScale, {{at, Vec3(0)}, {at + 0.12f, Vec3(1.25f)}, {at + 0.3f, Vec3(0)}});
    }
    clip->Add("Content/NewItem/Text", P::LocalScale, EasedKeys(0.3f, 0.56f, Vec3(1.9f), Vec3(1), Ease::OutBack, 8))
        .Add("Content/NewItem/Text", P::Alpha, {{0.3f, 0.0f}, {0.42f, 1.0f}});
    clip->Add("Content/NewItem/Tier", P::LocalScale, EasedKeys(0.5f, 0.78f, Vec3(0.5f), Vec3(1), Ease::OutBack, 6))
        .Add("Content/NewItem/Tier", P::Alpha, {{0.5f, 0.0f}, {0.62f, 1.0f}});
    clip->SetLength(REVEAL_SECONDS);
    return clip;
}

/// After a new item: the glow breathes, the item with it, and one sparkle
/// after another twinkles (none at the loop's seam).
Clip ItemIdle() {
    auto clip = std::make_shared<engine::AnimationClip>("ItemIdle", true);
    const float half = ITEM_IDLE_SECONDS / 2;
    clip->Add("Content/Glow", P::LocalScale, {{0, Vec3(1)}, {half, Vec3(1.08f)}, {ITEM_IDLE_SECONDS, Vec3(1)}})
        .Add("Content/Glow", P::Alpha, {{0, GLOW_ALPHA}, {half, 0.55f}, {ITEM_IDLE_SECONDS, GLOW_ALPHA}})
        .Add("Content/Face", P::LocalScale, {{0, Vec3(1)}, {half, Vec3(1.03f)}, {ITEM_IDLE_SECONDS, Vec3(1)}});
    for (int i = 0; i < SPARKLES; ++i) {
        float at = 0.25f * static_cast<float>(i);
        clip->Add(SparklePath(i), P::LocalScale,
                  {{at, Vec3(0)}, {at + 0.2f, Vec3(0.9f)}, {at + 0.5f, Vec3(0)}, {ITEM_IDLE_SECONDS, Vec3(0)}});
    }
    return clip;
}

/// An item already owned: the panel opens, the item drops in and wobbles,
/// and the compensation springs up under it. No burst: the news is smaller.
Clip DollarReveal() {
    auto clip = std::make_shared<engine::AnimationClip>("DollarReveal");
    AddOpening(*clip, false);
    clip->Add("Content/Ring", P::Alpha, Hold(0.0f));
    for (int i = 0; i < SPARKLES; ++i) clip->Add(SparklePath(i), P::LocalScale, Hold(Vec3(0)));
    auto face = EasedKeys(0.1f, 0.42f, Vec3(0), Vec3(1), Ease::OutBack, 8);
    for (Keyframe k : {Keyframe{0.5f, Vec3(1.08f, 0.92f, 1)}, Keyframe{0.58f, Vec3(0.95f, 1.05f, 1)},
                       Keyframe{0.66f, Vec3(1)}})
        face.push_back(k);
    clip->Add("Content/Face", P::LocalScale, face)
        .Add("Content/Glow", P::LocalScale, Hold(Vec3(1)))
        .Add("Content/Glow", P::Alpha, {{0, 0.0f}, {0.4f, 0.18f}});
    clip->Add("Content/OwnedItem/Text", P::Alpha, {{0.25f, 0.0f}, {0.4f, 1.0f}});
    clip->Add("Content/OwnedItem/Dollar", P::LocalScale, EasedKeys(0.45f, 0.8f, Vec3(0), Vec3(1), Ease::OutBack, 8))
        .Add("Content/OwnedItem/Dollar", P::Alpha, {{0.45f, 0.0f}, {0.55f, 1.0f}});
    clip->SetLength(REVEAL_SECONDS);
    return clip;
}

/// After a compensation: the amount pulses.
Clip DollarIdle() {
    auto clip = std::make_shared<engine::AnimationClip>("DollarIdle", true);
    const float half = DOLLAR_IDLE_SECONDS / 2;
    clip->Add("Content/OwnedItem/Dollar", P::LocalScale,
              {{0, Vec3(1)}, {half, Vec3(1.08f)}, {DOLLAR_IDLE_SECONDS, Vec3(1)}});
    return clip;
}

/// The plain close, with `path` swelling (and fading) as the panel goes.
Clip CloseWith(const std::string& name, const engine::AnimationClip& close, const std::string& path, bool fade) {
    auto clip = std::make_shared<engine::AnimationClip>(name);
    for (const auto& track : close.Tracks()) clip->Add(track.Path, track.Prop, track.Keys);
    const float end = meta_ui::PopupStyle().CloseSeconds;
    clip->Add(path, P::LocalScale, {{0, Vec3(1)}, {end, Vec3(1.25f)}});
    if (fade) clip->Add(path, P::Alpha, {{0, 1.0f}, {end, 0.0f}});
    return clip;
}

/// `full` cut at `at` into the part before and the part after (its times
/// from 0), the motion unbroken: each track gains a key at the cut.
std::pair<Clip, Clip> SplitAt(const engine::AnimationClip& full, float at, const std::string& first,
                              const std::string& second) {
    auto before = std::make_shared<engine::AnimationClip>(first);
    auto after = std::make_shared<engine::AnimationClip>(second);
    for (const auto& track : full.Tracks()) {
        Keyframe cut;
        cut.Value = engine::AnimationClip::Sample(track, at);
        std::vector<Keyframe> head, tail;
        for (const auto& k : track.Keys) (k.Time < at ? head : tail).push_back(k);
        cut.Time = at;
        head.push_back(cut);
        for (auto& k : tail) k.Time -= at;
        cut.Time = 0;
        tail.insert(tail.begin(), cut);
        before->Add(track.Path, track.Prop, head);
        after->Add(track.Path, track.Prop, tail);
    }
    before->SetLength(at);
    after->SetLength(full.Length() - at);
    return {before, after};
}

} // namespace

engine::ui::UiBuilder BuildPrizeBackdrop(engine::SceneObject& root, PopupBase& popup, Vec2 panelSize) {
    const auto& style = meta_ui::PopupStyle();
    auto [overlay, panel] = popup_kit::MakeBackdrop(root, {0, 0, 0, style.OverlayAlpha}, panelSize, style.Corner);
    popup.Overlay = engine::Ref<engine::SceneObject>(&overlay.Object());
    popup.Content = engine::Ref<engine::SceneObject>(&panel.Object());
    return panel;
}

void AddPrizeReveal(engine::SceneObject& root, PopupBase& popup, Vec2 centre, float faceSide) {
    auto panel = engine::ui::Build(*root.Find("Content"));
    auto ring = panel.Panel("Ring");
    ring.Fixed(centre, Vec2(faceSide * 1.25f)).Color(palette::Gold).Ellipse().Raycast(false);
    ring.GetImage()->Outline = 0.035f;
    ring.GetImage()->SetAlpha(0);
    ring.Object().SetAsFirstSibling();
    auto sparkles = panel.Node("Sparkles");
    const float radius = faceSide * 0.74f;
    for (int i = 0; i < SPARKLES; ++i) {
        float angle = (22.5f + 45.0f * static_cast<float>(i)) * 3.14159265f / 180.0f;
        float size = i % 2 ? 26.0f : 40.0f;
        auto sparkle = sparkles.Panel("Sparkle" + std::to_string(i));
        sparkle.Fixed(centre, {size, size}, {radius * std::cos(angle), radius * std::sin(angle)})
            .Color(i % 2 ? palette::Cream : palette::Gold)
            .Ellipse()
            .Raycast(false);
        sparkle.Object().GetTransform().LocalScale = Vec3(0);
    }

    const auto base = popup_kit::MakeClips(meta_ui::PopupStyle());
    // The popup takes its keys once its panel has opened, as every popup
    // does: the reveal goes on after that end is reported.
    const float opened = meta_ui::PopupStyle().OpenSeconds;
    auto [showItem, revealItem] = SplitAt(*ItemReveal(), opened, "ShowItem", "RevealItem");
    auto [showDollar, revealDollar] = SplitAt(*DollarReveal(), opened, "ShowDollar", "RevealDollar");
    auto& anim = root.AddComponent<engine::Animator>();
    anim.Mode = engine::Animator::UpdateMode::Real;
    anim.AddState("Closed", base.Closed)
        .AddState("Open", base.Open)
        .AddState("Close", base.Close)
        .AddState("ShowItem", showItem)
        .AddState("RevealItem", revealItem)
        .AddState("ItemIdle", ItemIdle())
        .AddState("ShowDollar", showDollar)
        .AddState("RevealDollar", revealDollar)
        .AddState("DollarIdle", DollarIdle())
        .AddState("CloseItem", CloseWith("CloseItem", *base.Close, "Content/Face", false))
        .AddState("CloseDollar", CloseWith("CloseDollar", *base.Close, "Content/OwnedItem/Dollar", true));
    const auto isOpen = C::Integer("Event", engine::Animator::Compare::Equals, 1);
    const auto isShut = C::Integer("Event", engine::Animator::Compare::Equals, -1);
    // First the reveals (their trigger is set as the popup opens), then the
    // plain opening from wherever the popup is shut.
    anim.AddTransition({"", "ShowItem", {C::Trigger("showItem"), isOpen}});
    anim.AddTransition({"", "ShowDollar", {C::Trigger("showDollar"), isOpen}});
    for (const char* shut : {"Closed", "Close", "CloseItem", "CloseDollar"}) anim.AddTransition({shut, "Open", {isOpen}});
    // Closing: the prize's own close on its trigger, else the plain one;
    // both before the reveal's next step, so a close never waits a frame.
    for (const char* from : {"ShowItem", "RevealItem", "ItemIdle"})
        anim.AddTransition({from, "CloseItem", {C::Trigger("closeItem"), isShut}});
    for (const char* from : {"ShowDollar", "RevealDollar", "DollarIdle"})
        anim.AddTransition({from, "CloseDollar", {C::Trigger("closeDollar"), isShut}});
    for (const char* from : {"Open", "ShowItem", "RevealItem", "ItemIdle", "ShowDollar", "RevealDollar", "DollarIdle"})
        anim.AddTransition({from, "Close", {isShut}});
    anim.AddTransition({"ShowItem", "RevealItem", {}, true});
    anim.AddTransition({"RevealItem", "ItemIdle", {}, true});
    anim.AddTransition({"ShowDollar", "RevealDollar", {}, true});
    anim.AddTransition({"RevealDollar", "DollarIdle", {}, true});

    engine::Ref<PopupBase> self(&popup);
    auto sync = [self] {
        if (auto* p = self.Get()) p->Sync();
    };
    // Only the openings and closings report: a reveal or a loop reporting
    // later would clear the busy flag of another popup's transition.
    for (const char* state : {"Open", "Close", "ShowItem", "ShowDollar", "CloseItem", "CloseDollar"})
        anim.OnClipEnd(state, sync);
}

} // namespace tambrell::content

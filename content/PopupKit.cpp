/*
 * Builds the objects and animation that popups have in common. Frame makes the overlay and panel,
 * stores references to them in the popup and attaches an animator driven by the integer "Event";
 * the caller then adds texts and buttons to the returned panel. The clips find their targets by
 * the names "Overlay" and "Content", so MakeClips and MakeBackdrop must agree on them.
 * FadeTextsWith comes last, because it reaches only the labels that exist when it runs.
 */
#include "content/PopupKit.h"

#include "content/Fonts.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "popups/PopupBase.h"
#include "ui/TranslatedText.h"

namespace tambrell::content::popup_kit {

using engine::Vec2;
using engine::Vec3;
using engine::ui::UiBuilder;
using P = engine::AnimationClip::Property;
using C = engine::Animator::Condition;

// The returned pointer is never null and belongs to the label's object, so callers keep it in a
// Ref and do not delete it.
TranslatedText* Translated(UiBuilder& label, const std::string& key, float lineHeight, engine::Color color) {
    label.LineHeight(lineHeight).Color(color);
    auto* text = label.GetLabel();
    text->font = DisplayFont();
    text->bestFit = true;
    auto& translated = label.Object().AddComponent<TranslatedText>();
    translated.Key = key;
    return &translated;
}

TranslatedText* Text(UiBuilder parent, const std::string& name, const std::string& key, Vec2 min, Vec2 max,
                     float lineHeight, engine::Color color) {
    auto label = parent.Text(name, "");
    label.Anchors(min, max);
    return Translated(label, key, lineHeight, color);
}

UiBuilder Pill(UiBuilder parent, const std::string& name, engine::Color color, Vec2 anchor, Vec2 size, Vec2 position,
               std::function<void()> onClick) {
    auto button = parent.Button(name, "", std::move(onClick));
    // A radius of half the shorter side makes the ends semicircles: 62 for a 340 by 124 button.
    button.Fixed(anchor, size, position).Color(color).Rounded(0.5f);
    return button;
}

UiBuilder MakeButton(UiBuilder parent, const std::string& name, const std::string& key, engine::Color color,
                     Vec2 anchor, Vec2 position, std::function<void()> onClick, TranslatedText** label) {
    auto button = Pill(parent, name, color, anchor, BUTTON_SIZE, position, std::move(onClick));
    // The lookup is dereferenced at once, so it relies on the button builder having made a child
    // with exactly this name.
    UiBuilder text(*button.Object().Find("Text"));
    // On a 340 by 124 button the box's lower left corner is at about (34, 20). That is some 51
    // from the end's centre at (62, 62), inside the radius of 62.
    text.Anchors(BUTTON_LABEL_MIN, BUTTON_LABEL_MAX);
    auto* t = Translated(text, key, 0.026f, palette::Cream);
    text.GetLabel()->wrap = false;
    if (label) *label = t;
    return button;
}

PopupClips MakeClips(const FrameStyle& style) {
    PopupClips c;
    c.Closed = std::make_shared<engine::AnimationClip>("Closed");
    c.Closed->Add("Overlay", P::Active, {{0, 0.0f}}).Add("Content", P::Active, {{0, 0.0f}});
    c.Open = std::make_shared<engine::AnimationClip>("Open");
    c.Open->Add("Overlay", P::Active, {{0, 1.0f}})
        .Add("Content", P::Active, {{0, 1.0f}})
        .Add("Overlay", P::Alpha, {{0, 0.0f}, {style.OpenSeconds, style.OverlayAlpha}});
    if (style.FadePanel) c.Open->Add("Content", P::Alpha, {{0, 0.0f}, {style.OpenSeconds * 0.6f, 1.0f}});
    c.Open->Add("Content", P::LocalScale,
                {{0, Vec3(style.OpenFrom)}, {style.OpenSeconds * 0.7f, Vec3(style.OpenPeak)},
                 {style.OpenSeconds, Vec3(1.0f)}});
    c.Close = std::make_shared<engine::AnimationClip>("Close");
    // Both objects reach inactive only at the last key, when the fade and the shrink end too; an
    // earlier key would cut the closing motion short.
    c.Close->Add("Overlay", P::Active, {{0, 1.0f}, {style.CloseSeconds, 0.0f}})
        .Add("Content", P::Active, {{0, 1.0f}, {style.CloseSeconds, 0.0f}})
        .Add("Overlay", P::Alpha, {{0, style.OverlayAlpha}, {style.CloseSeconds, 0.0f}});
    if (style.FadePanel) c.Close->Add("Content", P::Alpha, {{0, 1.0f}, {style.CloseSeconds, 0.0f}});
    c.Close->Add("Content", P::LocalScale, {{0, Vec3(1.0f)}, {style.CloseSeconds, Vec3(style.CloseTo)}});
    return c;
}

Backdrop MakeBackdrop(engine::SceneObject& root, engine::Color overlay, Vec2 panelSize, float corner) {
    if (!root.GetComponent<engine::RectTransform>()) root.AddComponent<engine::RectTransform>();
    // The overlay is created before the panel, so that the panel, as the later sibling, lies over
    // it.
    auto b = engine::ui::Build(root);
    auto shade = b.Panel("Overlay").Color(overlay).Raycast(true);
    auto panel = b.Panel("Content").Fixed({0.5f, 0.5f}, panelSize).Color(PANEL).Rounded(corner).Raycast(true);
    return {shade, panel};
}

engine::Animator& AddPopupAnimator(engine::SceneObject& root, PopupBase& popup, const PopupClips& clips) {
    auto& anim = root.AddComponent<engine::Animator>();
    anim.Mode = engine::Animator::UpdateMode::Real;
    anim.AddState("Closed", clips.Closed).AddState("Open", clips.Open).AddState("Close", clips.Close);
    // Any other value of "Event", such as 0, matches neither transition and leaves the current
    // state alone.
    anim.AddTransition({"", "Open", {C::Integer("Event", engine::Animator::Compare::Equals, 1)}, false});
    anim.AddTransition({"", "Close", {C::Integer("Event", engine::Animator::Compare::Equals, -1)}, false});
    // The animator keeps this callback, so it holds a Ref and checks it on each call instead of
    // capturing the popup itself.
    engine::Ref<PopupBase> self(&popup);
    auto sync = [self] {
        if (auto* p = self.Get()) p->Sync();
    };
    anim.OnClipEnd("Open", sync).OnClipEnd("Close", sync);
    return anim;
}

UiBuilder Frame(engine::SceneObject& root, PopupBase& popup, Vec2 panelSize, const FrameStyle& style) {
    // The overlay's own alpha equals the value at which Open ends and Close begins, so the two
    // meet without a jump.
    auto backdrop = MakeBackdrop(root, {0, 0, 0, style.OverlayAlpha}, panelSize, style.Corner);
    popup.Overlay = engine::Ref<engine::SceneObject>(&backdrop.Overlay.Object());
    popup.Content = engine::Ref<engine::SceneObject>(&backdrop.Panel.Object());
    AddPopupAnimator(root, popup, MakeClips(style));
    return backdrop.Panel;
}

void FadeTextsWith(engine::SceneObject& panel) {
    auto* image = panel.GetComponent<engine::Image>();
    // A std::function because the lambda calls itself by name; capturing by reference is enough,
    // as the walk finishes before this function returns. It visits the whole subtree, so button
    // labels, which sit a level deeper, are tied to the panel's image as well.
    std::function<void(engine::SceneObject&)> walk = [&](engine::SceneObject& o) {
        if (auto* label = o.GetComponent<engine::Label>()) label->alphaSource = engine::Ref<engine::Image>(image);
        for (std::size_t i = 0; i < o.ChildCount(); ++i) walk(*o.Child(i));
    };
    walk(panel);
}

} // namespace tambrell::content::popup_kit

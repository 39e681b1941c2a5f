#include "content/MetaWidgets.h"

#include "content/Fonts.h"
#include "content/Palette.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "popups/PopupBase.h"
#include "ui/AnimatedButton.h"
#include "ui/MenuSelector.h"
#include "ui/TranslatedText.h"

namespace tambrell::content::meta_ui {
namespace {

using engine::Vec2;
using engine::Vec3;
using P = engine::AnimationClip::Property;
using C = engine::Animator::Condition;

constexpr float OVERLAY_ALPHA = 0.65f;
constexpr float OPEN_SECONDS = 0.24f;
constexpr float CLOSE_SECONDS = 0.16f;

engine::Color Brighter(engine::Color c, float k) {
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

} // namespace

TranslatedText* Caption(engine::ui::UiBuilder parent, const std::string& name, const std::string& key, Vec2 min,
                        Vec2 max, float lineHeight, engine::Color color) {
    auto label = parent.Text(name, "");
    label.Anchors(min, max).LineHeight(lineHeight).Color(color);
    auto* text = label.GetLabel();
    text->font = DisplayFont();
    text->bestFit = true;
    auto& translated = label.Object().AddComponent<TranslatedText>();
    translated.Key = key;
    return &translated;
}

PushButton MakeButton(engine::ui::UiBuilder parent, const std::string& name, const std::string& key,
                      engine::Color color, Vec2 anchor, Vec2 size, Vec2 position, std::function<void()> action,
                      std::optional<engine::Color> pressedColor) {
    PushButton out;
    auto root = parent.Panel(name);
    root.Fixed(anchor, size, position).Color({0, 0, 0, 0});
    out.Object = &root.Object();
    // The keyboard highlight: a ring just outside the button.
    auto highlight = root.Panel("Highlight");
    highlight.Inset(-14).Color(palette::Gold).Rounded(0.5f).Raycast(false);
    highlight.Object().SetActive(false);
    auto shadow = root.Panel("Shadow");
    shadow.Position({0, -8}).Color({0, 0, 0, 0.25f}).Rounded(0.5f).Raycast(false);
    auto normal = root.Panel("Normal");
    normal.Color(color).Rounded(0.5f).Raycast(false);
    auto pressed = root.Panel("Pressed");
    pressed.Position({0, -6}).Color(pressedColor.value_or(Brighter(color, 1.25f))).Rounded(0.5f).Raycast(false);
    pressed.Object().SetActive(false);
    auto* text = Caption(root, "Text", key, {0.08f, 0.14f}, {0.92f, 0.86f}, 0.026f, palette::Cream);
    out.Label = text->Owner().GetComponent<engine::Label>();
    out.Label->wrap = false;

    auto& animated = root.Object().AddComponent<AnimatedButton>();
    animated.UnActiveButton = engine::Ref<engine::SceneObject>(&normal.Object());
    animated.ActiveButton = engine::Ref<engine::SceneObject>(&pressed.Object());
    if (action) animated.Events.AddListener(std::move(action));
    auto& button = root.Object().AddComponent<engine::Button>();
    engine::Ref<AnimatedButton> self(&animated);
    button.OnClick.AddListener([self] {
        if (auto* a = self.Get()) a->StartEvent();
    });
    auto& selector = root.Object().AddComponent<MenuSelector>();
    selector.ClickAction = engine::Ref<engine::Button>(&button);
    selector.SelectObject = engine::Ref<engine::SceneObject>(&highlight.Object());
    selector.ScalingFactor = 1.06f;
    out.Button = &button;
    out.Animated = &animated;
    out.Selector = &selector;
    return out;
}

engine::ui::UiBuilder PopupFrame(engine::SceneObject& root, PopupBase& popup, Vec2 panelSize) {
    if (!root.GetComponent<engine::RectTransform>()) root.AddComponent<engine::RectTransform>();
    auto b = engine::ui::Build(root);
    auto overlay = b.Panel("Overlay").Color({0, 0, 0, OVERLAY_ALPHA}).Raycast(true);
    auto panel = b.Panel("Content").Fixed({0.5f, 0.5f}, panelSize).Color(palette::Cream).Rounded(0.08f).Raycast(true);
    popup.Overlay = engine::Ref<engine::SceneObject>(&overlay.Object());
    popup.Content = engine::Ref<engine::SceneObject>(&panel.Object());

    auto closed = std::make_shared<engine::AnimationClip>("Closed");
    closed->Add("Overlay", P::Active, {{0, 0.0f}}).Add("Content", P::Active, {{0, 0.0f}});
    auto open = std::make_shared<engine::AnimationClip>("Open");
    open->Add("Overlay", P::Active, {{0, 1.0f}})
        .Add("Content", P::Active, {{0, 1.0f}})
        .Add("Overlay", P::Alpha, {{0, 0.0f}, {OPEN_SECONDS, OVERLAY_ALPHA}})
        .Add("Content", P::LocalScale,
             {{0, Vec3(0.6f)}, {OPEN_SECONDS * 0.7f, Vec3(1.08f)}, {OPEN_SECONDS, Vec3(1.0f)}});
    auto close = std::make_shared<engine::AnimationClip>("Close");
    close->Add("Overlay", P::Active, {{0, 1.0f}, {CLOSE_SECONDS, 0.0f}})
        .Add("Content", P::Active, {{0, 1.0f}, {CLOSE_SECONDS, 0.0f}})
        .Add("Overlay", P::Alpha, {{0, OVERLAY_ALPHA}, {CLOSE_SECONDS, 0.0f}})
        .Add("Content", P::LocalScale, {{0, Vec3(1.0f)}, {CLOSE_SECONDS, Vec3(0.85f)}});

    auto& anim = root.AddComponent<engine::Animator>();
    anim.Mode = engine::Animator::UpdateMode::Real;
    anim.AddState("Closed", closed).AddState("Open", open).AddState("Close", close);
    anim.AddTransition({"", "Open", {C::Integer("Event", engine::Animator::Compare::Equals, 1)}, false});
    anim.AddTransition({"", "Close", {C::Integer("Event", engine::Animator::Compare::Equals, -1)}, false});
    engine::Ref<PopupBase> self(&popup);
    auto sync = [self] {
        if (auto* p = self.Get()) p->Sync();
    };
    anim.OnClipEnd("Open", sync).OnClipEnd("Close", sync);
    return panel;
}

void LinkRow(const std::vector<MenuSelector*>& row) {
    for (std::size_t i = 0; i + 1 < row.size(); ++i) {
        if (!row[i] || !row[i + 1]) continue;
        row[i]->SetLink(Enum::SelectDirection::Right, row[i + 1]);
        row[i + 1]->SetLink(Enum::SelectDirection::Left, row[i]);
    }
}

void LinkColumn(MenuSelector* above, MenuSelector* below) {
    if (!above || !below) return;
    above->SetLink(Enum::SelectDirection::Down, below);
    below->SetLink(Enum::SelectDirection::Up, above);
}

} // namespace tambrell::content::meta_ui

#include "content/MetaWidgets.h"

#include "content/Fonts.h"
#include "content/Palette.h"
#include "content/PopupKit.h"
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

const popup_kit::FrameStyle POPUP_STYLE{.OverlayAlpha = 0.65f,
                                        .Corner = 0.08f,
                                        .OpenSeconds = 0.24f,
                                        .CloseSeconds = 0.16f,
                                        .OpenFrom = 0.6f,
                                        .OpenPeak = 1.08f,
                                        .CloseTo = 0.85f,
                                        .FadePanel = false};

engine::Color Brighter(engine::Color c, float k) {
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

} // namespace

TranslatedText* Caption(engine::ui::UiBuilder parent, const std::string& name, const std::string& key, Vec2 min,
                        Vec2 max, float lineHeight, engine::Color color) {
    return popup_kit::Text(parent, name, key, min, max, lineHeight, color);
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

const popup_kit::FrameStyle& PopupStyle() { return POPUP_STYLE; }

engine::ui::UiBuilder PopupFrame(engine::SceneObject& root, PopupBase& popup, Vec2 panelSize) {
    return popup_kit::Frame(root, popup, panelSize, POPUP_STYLE);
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

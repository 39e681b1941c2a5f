// The developer panels over the game scene (built only with `--dev`): the
// popups and requests test panels, the step tutorial's test panel and the
// sandbox, drawn with the game's own widgets and reachable by keyboard.
#include "content/Focus.h"
#include "content/Palette.h"
#include "content/Table.h"
#include "devtools/DevPanels.h"
#include "devtools/DevTextInput.h"
#include "devtools/Sandbox.h"
#include "devtools/UnitTests.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiBuilder.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"
#include "ui/EscapeAction.h"
#include "ui/MenuSelector.h"

#include <functional>
#include <string>
#include <vector>

namespace tambrell::content::table {
namespace {

using engine::Color;
using engine::Vec2;
using engine::ui::UiBuilder;
using Rows = std::vector<std::vector<MenuSelector*>>;

/// Score table entries the sandbox offers (the five ball tiers).
constexpr int SCORE_FIELDS = 5;

template <class T> engine::Ref<T> RefTo(T* p) { return engine::Ref<T>(p); }

void Style(UiBuilder& label, float lineHeight, Color c) {
    label.LineHeight(lineHeight).Color(c);
    label.GetLabel()->font = DisplayFont();
    label.GetLabel()->bestFit = true;
    label.GetLabel()->wrap = false;
}

MenuSelector& DevButton(UiBuilder parent, const std::string& text, Vec2 anchor, Vec2 size, Color colour,
                        std::function<void()> onClick) {
    auto button = parent.Button(text, "", std::move(onClick));
    button.Fixed(anchor, size).Color(colour).Rounded(0.3f);
    UiBuilder label(*button.Object().Find("Text"));
    label.GetLabel()->text = text;
    label.Anchors({0.06f, 0.12f}, {0.94f, 0.88f});
    Style(label, 0.022f, palette::Cream);
    return AddFocus(button.Object(), button.GetButton(), 0.3f);
}

/// A caption and a field to type into; returns the field's selector.
MenuSelector& Field(UiBuilder parent, const std::string& caption, Vec2 anchor, engine::Ref<DevTextInput>& out) {
    auto text = parent.Text(caption + "Caption", caption);
    text.Fixed({anchor.x - 0.11f, anchor.y}, {300, 70});
    Style(text, 0.02f, palette::Sky);
    auto field = parent.Button(caption, "");
    field.Fixed({anchor.x + 0.11f, anchor.y}, {200, 76}).Color(palette::Cream).Rounded(0.2f);
    UiBuilder label(*field.Object().Find("Text"));
    Style(label, 0.022f, palette::Night);
    auto& input = field.Object().AddComponent<DevTextInput>();
    input.Label = RefTo(label.GetLabel());
    auto& focus = AddFocus(field.Object(), field.GetButton(), 0.2f);
    input.Focus = RefTo(&focus);
    out = RefTo(&input);
    return focus;
}

/// Left and right along each row; up and down to the nearest control of the
/// rows above and below.
void LinkRows(const Rows& rows) {
    for (const auto& row : rows) LinkRow(row);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& above = rows[r - 1];
        const auto& below = rows[r];
        for (std::size_t i = 0; i < above.size(); ++i)
            above[i]->SetLink(Enum::SelectDirection::Down, below[std::min(i, below.size() - 1)]);
        for (std::size_t i = 0; i < below.size(); ++i)
            below[i]->SetLink(Enum::SelectDirection::Up, above[std::min(i, above.size() - 1)]);
    }
}

std::vector<MenuSelector*> All(const Rows& rows) {
    std::vector<MenuSelector*> all;
    for (const auto& row : rows) all.insert(all.end(), row.begin(), row.end());
    return all;
}

void Heading(UiBuilder parent, const std::string& text, float y) {
    auto h = parent.Text(text, text);
    h.Anchors({0.06f, y}, {0.94f, y + 0.035f});
    Style(h, 0.026f, palette::Gold);
    h.GetLabel()->alignment = engine::TextStyle::Alignment::Left;
}

UiBuilder Panel(UiBuilder parent, const std::string& name, const std::string& title) {
    auto panel = parent.Panel(name).Color(palette::Night).Raycast(true);
    auto t = panel.Text("Title", title);
    t.Anchors({0.06f, 0.92f}, {0.94f, 0.97f});
    Style(t, 0.04f, palette::Cream);
    return panel;
}

SANDBOX& BuildSandbox(UiBuilder holder, engine::SceneObject& root, Parts& parts, DevPanels& panels) {
    auto panel = Panel(holder, "Sandbox", "Sandbox");
    auto& sandbox = panel.Object().AddComponent<SANDBOX>();
    sandbox.StageSettings = RefTo(parts.Stage);
    sandbox.ScoreList = RefTo(parts.Scores);
    sandbox.Sandbox = RefTo(&panel.Object());
    Rows rows;
    auto pair = [&](float y, const char* a, engine::Ref<DevTextInput>& ra, const char* b, engine::Ref<DevTextInput>& rb) {
        rows.push_back({&Field(panel, a, {0.26f, y}, ra), &Field(panel, b, {0.74f, y}, rb)});
    };
    pair(0.85f, "Turns", sandbox.maxturn, "Target", sandbox.maxscore);
    pair(0.79f, "Metal", sandbox.metalball, "Bronze", sandbox.bronzeball);
    pair(0.73f, "Silver", sandbox.silverball, "Gold", sandbox.goldenball);
    pair(0.67f, "Diamond", sandbox.diamondball, "Spinner", sandbox.spinner);
    pair(0.61f, "Fire", sandbox.fire, "Ice", sandbox.ice);
    pair(0.55f, "MaxLaunch", sandbox.SetMaxLaunchInput, "Stage", sandbox.SetStageInput);
    sandbox.DataScore.resize(SCORE_FIELDS);
    for (int i = 0; i < SCORE_FIELDS; i += 2) {
        float y = 0.49f - 0.06f * static_cast<float>(i / 2);
        std::vector<MenuSelector*> row{&Field(panel, "Score" + std::to_string(i + 1), {0.26f, y}, sandbox.DataScore[static_cast<std::size_t>(i)])};
        if (i + 1 < SCORE_FIELDS)
            row.push_back(&Field(panel, "Score" + std::to_string(i + 2), {0.74f, y}, sandbox.DataScore[static_cast<std::size_t>(i + 1)]));
        rows.push_back(row);
    }
    engine::Ref<SANDBOX> self(&sandbox);
    engine::Ref<DevPanels> dev(&panels);
    rows.push_back({&DevButton(panel, "Set rules", {0.27f, 0.24f}, {380, 100}, palette::Felt, [self] { if (self) self->SetSandbox(); }),
                    &DevButton(panel, "Set max launch", {0.73f, 0.24f}, {380, 100}, palette::Felt, [self] { if (self) self->SetMaxLaunch(); })});
    rows.push_back({&DevButton(panel, "Set score", {0.27f, 0.17f}, {380, 100}, palette::Felt, [self] { if (self) self->SetScore(); }),
                    &DevButton(panel, "Set stage", {0.73f, 0.17f}, {380, 100}, palette::Ball, [self, dev] {
                        if (self && self->SetStage() && dev) dev->SetActive(false);
                    })});
    engine::Ref<engine::SceneObject> from(&root);
    auto back = [self, from] {
        if (self) self->SetActiveSandbox(false);
        if (from) from->SetActive(true);
    };
    rows.push_back({&DevButton(panel, "Back", {0.5f, 0.05f}, {380, 100}, palette::Deep, back)});
    auto message = panel.Text("Message", "");
    message.Anchors({0.05f, 0.09f}, {0.95f, 0.13f});
    Style(message, 0.02f, palette::Gold);
    sandbox.Message = RefTo(message.GetLabel());
    LinkRows(rows);
    AddDefaultFocus(panel.Object(), *rows.front().front(), All(rows));
    panel.Object().AddComponent<EscapeAction>().Events.AddListener(back);
    panel.Object().SetActive(false);
    return sandbox;
}

} // namespace

void BuildDevPanels(engine::Scene&, Parts& parts, GameScreen&) {
    auto ui = engine::ui::Build(*parts.Canvas);
    auto holder = ui.Node("DevPanels");
    auto& panels = holder.Object().AddComponent<DevPanels>();
    auto root = Panel(holder, "Panel", "Developer panels");
    panels.Root = RefTo(&root.Object());
    engine::Ref<DevPanels> dev(&panels);

    auto& popups = root.Object().AddComponent<UnitTestPopup>();
    engine::Ref<UnitTestPopup> up(&popups);
    auto& requests = root.Object().AddComponent<UnitTestRequest>();
    engine::Ref<UnitTestRequest> ur(&requests);
    auto& tutorial = root.Object().AddComponent<UnitTestTutorial>();
    engine::Ref<UnitTestTutorial> ut(&tutorial);
    root.Object().AddComponent<UnitTestPlayerPref>();

    constexpr Vec2 SMALL{230, 100};
    Rows rows;
    Heading(root, "Popups", 0.85f);
    rows.push_back({&DevButton(root, "Info", {0.17f, 0.81f}, SMALL, palette::Deep, [up] { if (up) up->ShowPopupInfo(); }),
                    &DevButton(root, "Question", {0.39f, 0.81f}, SMALL, palette::Deep, [up] { if (up) up->ShowPopupSelection(); }),
                    &DevButton(root, "Reward", {0.61f, 0.81f}, SMALL, palette::Deep, [up] { if (up) up->ShowPopupNotification(); }),
                    &DevButton(root, "Conflict", {0.83f, 0.81f}, SMALL, palette::Deep, [up] { if (up) up->ShowPopupConflict(); })});
    Heading(root, "Requests", 0.74f);
    rows.push_back({&DevButton(root, "Game time", {0.28f, 0.70f}, {400, 100}, palette::Deep, [ur] { if (ur) ur->GameTime(); }),
                    &DevButton(root, "User data", {0.72f, 0.70f}, {400, 100}, palette::Deep, [ur] { if (ur) ur->GetUserData(); })});
    Heading(root, "Step tutorial", 0.63f);
    auto& next = DevButton(root, "Next", {0.5f, 0.59f}, SMALL, palette::Deep, [ut] { if (ut) ut->NextStep(); });
    rows.push_back({&DevButton(root, "Start", {0.22f, 0.59f}, SMALL, palette::Felt, [ut] { if (ut) ut->StartTutorial(); }),
                    &next,
                    &DevButton(root, "Hide", {0.78f, 0.59f}, SMALL, palette::Deep, [ut] { if (ut) ut->Hide(); })});
    tutorial.ArrowTarget = RefTo(&next.Owner());
    auto status = root.Text("TutorialStatus", "");
    status.Anchors({0.06f, 0.52f}, {0.94f, 0.55f});
    Style(status, 0.02f, palette::Sky);
    tutorial.Status = RefTo(status.GetLabel());

    Heading(root, "Sandbox", 0.46f);
    engine::Ref<SANDBOX> sb(&BuildSandbox(holder, root.Object(), parts, panels));
    engine::Ref<engine::SceneObject> from(&root.Object());
    // The sandbox takes the panel's place (and its keys) until Back.
    rows.push_back({&DevButton(root, "Open the sandbox", {0.5f, 0.42f}, {520, 100}, palette::Felt, [sb, from] {
                        if (from) from->SetActive(false);
                        if (sb) sb->SetActiveSandbox(true);
                    })});
    auto close = [dev] { if (dev) dev->SetActive(false); };
    rows.push_back({&DevButton(root, "Close", {0.5f, 0.08f}, {400, 110}, palette::Ball, close)});
    LinkRows(rows);
    AddDefaultFocus(root.Object(), *rows.front().front(), All(rows));
    auto& escape = root.Object().AddComponent<EscapeAction>();
    escape.Events.AddListener(close);
    root.Object().SetActive(false);
}

} // namespace tambrell::content::table

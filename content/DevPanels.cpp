// The developer panels over the game scene (built only with `--dev`): the
// popups, requests and ads test panels, the step tutorial's test panel, the
// sandbox, the gacha prize tester and the keyboard reel toy, drawn with the
// game's own widgets and reachable by keyboard.
#include "content/Focus.h"
#include "content/Palette.h"
#include "content/Table.h"
#include "devtools/DevPanels.h"
#include "devtools/DevTextInput.h"
#include "devtools/GachaTester.h"
#include "devtools/Reel.h"
#include "devtools/Sandbox.h"
#include "devtools/Slots.h"
#include "devtools/UnitTests.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiBuilder.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "meta/SlotMachine.h"
#include "meta/SlotMachineItem.h"
#include "meta/SlotMachineManager.h"
#include "screens/GameScreen.h"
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
/// The reel toy: reels side by side, each with six tiles a hundred units apart.
constexpr int TOY_REELS = 3;
// BuildReelToy also uses this as the length of its colour list and as the number of Reel::OFFSETS
// entries it reads, so a larger value needs more of both.
constexpr int TOY_TILES = 6;
// Distance between the centres of neighbouring reels. The tiles, the window, the frame and the
// line marks all take their widths from it.
constexpr float TOY_COLUMN = 170;

// Sets best fit and no wrapping along with the font, so a caller that wants something else must
// change the label after this call, as the odds text does. The builder is taken by reference, so
// it has to be a named variable and not a temporary.
void Style(UiBuilder& label, float lineHeight, Color c) {
    label.LineHeight(lineHeight).Color(c);
    label.GetLabel()->font = DisplayFont();
    label.GetLabel()->bestFit = true;
    label.GetLabel()->wrap = false;
}

// The text serves twice, as the object's name and as the caption. The returned selector belongs to
// the new button's object, and callers store its address in their rows for LinkRows.
MenuSelector& DevButton(UiBuilder parent, const std::string& text, Vec2 anchor, Vec2 size, Color colour,
                        std::function<void()> onClick) {
    auto button = parent.Button(text, "", std::move(onClick));
    button.Fixed(anchor, size).Color(colour).Rounded(0.3f);
    // Relies on Button making a child named Text even when its caption is empty; the caption is
    // filled in on the next line.
    UiBuilder label(*button.Object().Find("Text"));
    label.GetLabel()->text = text;
    label.Anchors({0.06f, 0.12f}, {0.94f, 0.88f});
    Style(label, 0.022f, palette::Cream);
    return AddFocus(button.Object(), button.GetButton(), 0.3f);
}

/// A caption and a field to type into; returns the field's selector.
MenuSelector& Field(UiBuilder parent, const std::string& caption, Vec2 anchor, engine::Ref<DevTextInput>& out) {
    // The anchor is the middle of the pair, with the caption 0.11 to its left and the field 0.11
    // to its right. An anchor x of 0.26 puts the caption at 0.15 and the field at 0.37; 0.74 gives
    // 0.63 and 0.85.
    auto text = parent.Text(caption + "Caption", caption);
    text.Fixed({anchor.x - 0.11f, anchor.y}, {300, 70});
    Style(text, 0.02f, palette::Sky);
    auto field = parent.Button(caption, "");
    field.Fixed({anchor.x + 0.11f, anchor.y}, {200, 76}).Color(palette::Cream).Rounded(0.2f);
    UiBuilder label(*field.Object().Find("Text"));
    Style(label, 0.022f, palette::Night);
    auto& input = field.Object().AddComponent<DevTextInput>();
    input.Label = engine::Ref(label.GetLabel());
    auto& focus = AddFocus(field.Object(), field.GetButton(), 0.2f);
    input.Focus = engine::Ref(&focus);
    // Filled before returning, so the caller can use its Ref straight away, as BuildGachaTester
    // does when it sets the starting texts.
    out = engine::Ref(&input);
    return focus;
}

/// Left and right along each row; up and down to the nearest control of the
/// rows above and below.
void LinkRows(const Rows& rows) {
    for (const auto& row : rows) LinkRow(row);
    // Links each row with the one before it, so the first row gets no Up link and the last no Down
    // link from here. A row must hold at least one control: for an empty one, size() - 1 would
    // wrap round and the clamp would not hold.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& above = rows[r - 1];
        const auto& below = rows[r];
        // Nearest means the same index, clamped to the shorter row, not the distance on screen.
        // With three controls above two, indices 0, 1 and 2 lead down to 0, 1 and 1.
        for (std::size_t i = 0; i < above.size(); ++i)
            above[i]->SetLink(Enum::SelectDirection::Down, below[std::min(i, below.size() - 1)]);
        // Going up is worked out separately, so the links need not mirror each other: with three
        // controls above two, the third leads down to the second, which leads back up to the
        // second of the three.
        for (std::size_t i = 0; i < below.size(); ++i)
            below[i]->SetLink(Enum::SelectDirection::Up, above[std::min(i, above.size() - 1)]);
    }
}

// Flattens the rows from top to bottom and left to right, giving AddDefaultFocus the whole set of
// selectors of a panel.
std::vector<MenuSelector*> All(const Rows& rows) {
    std::vector<MenuSelector*> all;
    for (const auto& row : rows) all.insert(all.end(), row.begin(), row.end());
    return all;
}

// The y is the lower edge of a strip 0.035 high. Anchors grow upwards, so a heading at 0.85 stands
// above its buttons at 0.81.
void Heading(UiBuilder parent, const std::string& text, float y) {
    auto h = parent.Text(text, text);
    h.Anchors({0.06f, y}, {0.94f, y + 0.035f});
    Style(h, 0.026f, palette::Gold);
    // Has to follow Style only in spirit: Style leaves the alignment alone, and the heading is the
    // one text of the main panel set to the left.
    h.GetLabel()->alignment = engine::TextStyle::Alignment::Left;
}

// Common base of the main panel and the tools. Raycast is on so the background itself is a pointer
// target, while the decorative pieces placed on it later switch theirs off.
UiBuilder Panel(UiBuilder parent, const std::string& name, const std::string& title) {
    auto panel = parent.Panel(name).Color(palette::Night).Raycast(true);
    auto t = panel.Text("Title", title);
    t.Anchors({0.06f, 0.92f}, {0.94f, 0.97f});
    Style(t, 0.04f, palette::Cream);
    return panel;
}

// Builds the panel around one SANDBOX component: each Field writes its input straight into a
// member of the component, and the buttons call methods that can read those members. The panel is
// left hidden, and the component is returned because the gacha tester and the main panel's Sandbox
// button both need it.
SANDBOX& BuildSandbox(UiBuilder holder, engine::SceneObject& root, Parts& parts, DevPanels& panels) {
    auto panel = Panel(holder, "Sandbox", "Sandbox");
    auto& sandbox = panel.Object().AddComponent<SANDBOX>();
    sandbox.StageSettings = engine::Ref(parts.Stage);
    sandbox.ScoreList = engine::Ref(parts.Scores);
    sandbox.Sandbox = engine::Ref(&panel.Object());
    // The screen or its slot machine manager may be absent. The panel is still built then, with
    // GachaUI and PopupGacha left as they were.
    if (auto* gacha = parts.Screen ? parts.Screen->SlotMachineManager.Get() : nullptr) {
        sandbox.GachaUI = engine::Ref(&gacha->Owner());
        if (gacha->Gacha) sandbox.PopupGacha = gacha->Gacha->PopupGacha;
    }
    Rows rows;
    // Adds one row of two fields at height y, in columns centred on 0.26 and 0.74. The Refs are
    // the component's own members, passed by reference so that Field can fill them.
    auto pair = [&](float y, const char* a, engine::Ref<DevTextInput>& ra, const char* b, engine::Ref<DevTextInput>& rb) {
        rows.push_back({&Field(panel, a, {0.26f, y}, ra), &Field(panel, b, {0.74f, y}, rb)});
    };
    pair(0.85f, "Turns", sandbox.maxturn, "Target", sandbox.maxscore);
    pair(0.79f, "Metal", sandbox.metalball, "Bronze", sandbox.bronzeball);
    pair(0.73f, "Silver", sandbox.silverball, "Gold", sandbox.goldenball);
    pair(0.67f, "Diamond", sandbox.diamondball, "Spinner", sandbox.spinner);
    pair(0.61f, "Fire", sandbox.fire, "Ice", sandbox.ice);
    pair(0.55f, "MaxLaunch", sandbox.SetMaxLaunchInput, "Stage", sandbox.SetStageInput);
    // The entries must exist before the loop, which passes them to Field by index to be filled.
    sandbox.DataScore.resize(SCORE_FIELDS);
    // Takes the scores two at a time. Five entries give three rows at heights 0.49, 0.43 and 0.37.
    for (int i = 0; i < SCORE_FIELDS; i += 2) {
        float y = 0.49f - 0.06f * static_cast<float>(i / 2);
        std::vector<MenuSelector*> row{&Field(panel, "Score" + std::to_string(i + 1), {0.26f, y}, sandbox.DataScore[static_cast<std::size_t>(i)])};
        // With an odd count the last row has no right-hand partner: at i = 4 the test 5 < 5 fails,
        // so Score5 stands alone on the left.
        if (i + 1 < SCORE_FIELDS)
            row.push_back(&Field(panel, "Score" + std::to_string(i + 2), {0.74f, y}, sandbox.DataScore[static_cast<std::size_t>(i + 1)]));
        rows.push_back(row);
    }
    // The button handlers outlive this function, so they keep Refs by value instead of its local
    // references, and test each one before using it.
    engine::Ref<SANDBOX> self(&sandbox);
    engine::Ref<DevPanels> dev(&panels);
    rows.push_back({&DevButton(panel, "Set rules", {0.27f, 0.24f}, {380, 100}, palette::Felt, [self] { if (self) self->SetSandbox(); }),
                    &DevButton(panel, "Set max launch", {0.73f, 0.24f}, {380, 100}, palette::Felt, [self] { if (self) self->SetMaxLaunch(); })});
    rows.push_back({&DevButton(panel, "Set score", {0.27f, 0.17f}, {380, 100}, palette::Felt, [self] { if (self) self->SetScore(); }),
                    &DevButton(panel, "Set stage", {0.73f, 0.17f}, {380, 100}, palette::Ball, [self, dev] {
                        // The developer panels close only when SetStage reports success; otherwise
                        // the sandbox stays open. SetStage comes before the test of dev, so the
                        // stage is set even if there are no panels left to close.
                        if (self && self->SetStage() && dev) dev->SetActive(false);
                    })});
    engine::Ref<engine::SceneObject> from(&root);
    // Leaves through SetActiveSandbox, the counterpart of the call that opens the sandbox from the
    // main panel, where BackTo would switch the panel object off directly.
    auto back = [self, from] {
        if (self) self->SetActiveSandbox(false);
        if (from) from->SetActive(true);
    };
    rows.push_back({&DevButton(panel, "Back", {0.5f, 0.05f}, {380, 100}, palette::Deep, back)});
    auto message = panel.Text("Message", "");
    message.Anchors({0.05f, 0.09f}, {0.95f, 0.13f});
    Style(message, 0.02f, palette::Gold);
    sandbox.Message = engine::Ref(message.GetLabel());
    // Done once the last row is in, because LinkRows sees only the rows present when it is called.
    // Focus starts on the Turns field, the first control of the first row.
    LinkRows(rows);
    AddDefaultFocus(panel.Object(), *rows.front().front(), All(rows));
    panel.Object().SetActive(false);
    return sandbox;
}

/// The Back of a sub-panel: it goes and the developer panel comes back.
std::function<void()> BackTo(engine::SceneObject& panel, engine::SceneObject& root) {
    engine::Ref<engine::SceneObject> self(&panel), from(&root);
    // One panel goes off before the other comes on, so the two are not shown together.
    return [self, from] {
        if (self) self->SetActive(false);
        if (from) from->SetActive(true);
    };
}

/// Finishes a sub-panel: keys, first focus, hidden. (Its Escape is the
/// developer panels' own, one level back.)
void Finish(UiBuilder panel, const Rows& rows) {
    // Needs the complete rows, with at least one control in the first, since that control becomes
    // the default focus. Rows added afterwards would have no links.
    LinkRows(rows);
    AddDefaultFocus(panel.Object(), *rows.front().front(), All(rows));
    panel.Object().SetActive(false);
}

// Makes a styled text that starts empty. Callers take its label from the returned builder, either
// to fill it at once or to hand it to a component that writes to it later.
UiBuilder Line(UiBuilder parent, const std::string& name, Vec2 min, Vec2 max, float lineHeight, Color colour) {
    auto text = parent.Text(name, "");
    text.Anchors(min, max);
    Style(text, lineHeight, colour);
    return text;
}

// Wires a GachaTester to the sandbox, the slot machine manager, a preview face and three output
// texts; the buttons only forward to its methods. The sandbox has to be built first, as it is
// passed in by reference.
GachaTester& BuildGachaTester(UiBuilder holder, engine::SceneObject& root, Parts& parts, SANDBOX& sandbox,
                              DevPanels& panels) {
    auto panel = Panel(holder, "GachaTester", "Gacha prizes");
    auto& tester = panel.Object().AddComponent<GachaTester>();
    tester.Sandbox = engine::Ref(&sandbox);
    // May be null when there is no screen or no manager. The pointer is handed on unchecked to the
    // Refs of both the tester and the preview slot.
    auto* gacha = parts.Screen ? parts.Screen->SlotMachineManager.Get() : nullptr;
    tester.SlotMachineManager = engine::Ref(gacha);
    engine::Ref<DevPanels> dev(&panels);
    // Makes the same call as the main panel's Close button, so the tester can dismiss the
    // developer panels as a whole and not just its own.
    tester.LeavePanels = [dev] { if (dev) dev->SetActive(false); };
    engine::Ref<GachaTester> self(&tester);
    Rows rows;

    // Built ahead of its row so that its text can be set first. The order inside the row, not the
    // order of creation, decides the left and right links: Previous, Item, Next.
    auto& item = Field(panel, "Item", {0.47f, 0.86f}, tester.ItemInput);
    tester.ItemInput->SetText("0");
    rows.push_back({&DevButton(panel, "Previous", {0.12f, 0.86f}, {200, 90}, palette::Deep, [self] { if (self) self->Step(-1); }),
                    &item,
                    &DevButton(panel, "Next", {0.86f, 0.86f}, {200, 90}, palette::Deep, [self] { if (self) self->Step(1); })});
    // The previewed face, as the reel shows it: the tier behind the item.
    auto face = panel.Node("Preview");
    // The tier and the picture share this square. The picture is inset by 20 units, which leaves
    // the tier visible as a border around it.
    face.Fixed({0.5f, 0.71f}, {250, 250});
    auto tierBack = face.Panel("Tier").Color({1, 1, 1, 1}).Rounded(0.16f).Raycast(false);
    auto picture = face.Panel("Item").Inset(20).Color({1, 1, 1, 1}).Raycast(false);
    picture.GetImage()->preserveAspect = 1;
    // A slot item standing outside any reel: it is given the manager and these two images, and the
    // tester reaches it through Preview.
    auto& slot = face.Object().AddComponent<SlotMachineItem>();
    slot.SlotMachineManager = engine::Ref(gacha);
    slot.ItemGradeBgImage = engine::Ref(tierBack.GetImage());
    slot.ItemImage = engine::Ref(picture.GetImage());
    tester.Preview = engine::Ref(&slot);
    tester.PreviewText =
        engine::Ref(Line(panel, "PreviewText", {0.05f, 0.585f}, {0.95f, 0.62f}, 0.02f, palette::Sky).GetLabel());

    // Narrower than the buttons of the two-button rows, so that three fit side by side.
    constexpr Vec2 WIDE{310, 100};
    rows.push_back({&DevButton(panel, "Preview", {0.18f, 0.53f}, WIDE, palette::Deep, [self] { if (self) self->PreviewItem(); }),
                    &DevButton(panel, "Give prize", {0.5f, 0.53f}, WIDE, palette::Ball, [self] { if (self) self->GivePrize(); }),
                    &DevButton(panel, "Force next spin", {0.82f, 0.53f}, WIDE, palette::Felt, [self] { if (self) self->ForceNextSpin(); })});
    rows.push_back({&DevButton(panel, "Open the gacha panel", {0.3f, 0.465f}, {500, 100}, palette::Deep,
                               [self] { if (self) self->OpenGacha(); }),
                    &DevButton(panel, "Clear forced spin", {0.76f, 0.465f}, {400, 100}, palette::Deep,
                               [self] { if (self) self->ClearForcedSpin(); })});
    auto& draws = Field(panel, "Draws", {0.3f, 0.4f}, tester.DrawsInput);
    // The starting text comes from the tester's own constant, so the field shows the same default
    // that the component defines.
    tester.DrawsInput->SetText(std::to_string(GachaTester::DEFAULT_DRAWS));
    rows.push_back({&draws, &DevButton(panel, "Check odds", {0.76f, 0.4f}, {340, 100}, palette::Felt,
                                       [self] { if (self) self->CheckOdds(); })});
    auto odds = Line(panel, "Odds", {0.1f, 0.16f}, {0.9f, 0.355f}, 0.021f, palette::Cream);
    // Undoes what Style has just set: the odds need several lines at one fixed size, not a single
    // fitted line. These assignments must stay after the call to Line.
    odds.GetLabel()->wrap = true;
    odds.GetLabel()->bestFit = false;
    odds.GetLabel()->alignment = engine::TextStyle::Alignment::Left;
    tester.OddsText = engine::Ref(odds.GetLabel());
    tester.Message =
        engine::Ref(Line(panel, "Message", {0.05f, 0.11f}, {0.95f, 0.15f}, 0.02f, palette::Gold).GetLabel());
    auto back = BackTo(panel.Object(), root);
    rows.push_back({&DevButton(panel, "Back", {0.5f, 0.05f}, {380, 100}, palette::Deep, back)});
    Finish(panel, rows);
    return tester;
}

/// The keyboard reel toy: three reels behind a window of three rows.
void BuildReelToy(UiBuilder holder, engine::SceneObject& root) {
    // Nests the toy as machine, window, column, reel and tile, each placed relative to its parent,
    // so moving the machine node moves the whole toy.
    auto panel = Panel(holder, "ReelToy", "Reel toy");
    auto hint = Line(panel, "Hint", {0.05f, 0.84f}, {0.95f, 0.88f}, 0.024f, palette::Sky);
    hint.GetLabel()->text = "K spins the reels; they stop one by one";
    // Heights in the toy are measured from this point; the window shows
    // heights 50 to 350, so the tiles standing at 100, 200 and 300 are seen
    // and the middle row is the line.
    auto machine = panel.Node("Slots");
    machine.Fixed({0.5f, 0.36f}, {0, 0});
    auto& slots = machine.Object().AddComponent<Slots>();
    auto frame = machine.Panel("Frame");
    // The frame is 3 * 170 + 80 = 590 wide and 340 high, the window 550 by 300 around the same
    // centre, which leaves a rim of 20 units on each side.
    frame.Fixed({0.5f, 0.5f}, {TOY_COLUMN * TOY_REELS + 80, 340}, {0, 200}).Color(palette::Deep).Rounded(0.08f).Raycast(false);
    auto window = machine.Panel("Window");
    window.Fixed({0.5f, 0.5f}, {TOY_COLUMN * TOY_REELS + 40, 300}, {0, 200}).Color(palette::Cream).Rounded(0.05f).Raycast(false);
    // With both directions and inertia off nothing scrolls here; the component is wanted for
    // clipping the tiles to the window.
    auto& clip = window.Object().AddComponent<engine::ScrollView>();
    clip.Vertical = false;
    clip.Horizontal = false;
    clip.Inertia = false;
    // The list is sized by TOY_TILES: too many colours would not compile, while too few would
    // leave the rest default-made.
    const Color tiles[TOY_TILES] = {palette::Ball, palette::Gold, palette::Felt, palette::Ice, palette::Spinner, palette::Fire};
    for (int r = 0; r < TOY_REELS; ++r) {
        // The reel's parent stands at height 300 (the window's centre is at 200).
        auto column = window.Node("Column" + std::to_string(r));
        // The x offsets are -170, 0 and 170. Subtracting 1 centres exactly three reels, so a
        // different TOY_REELS needs a different middle here.
        column.Fixed({0.5f, 0.5f}, {0, 0}, {TOY_COLUMN * static_cast<float>(r - 1), 100});
        auto reelNode = column.Node("Reel");
        reelNode.Fixed({0.5f, 0.5f}, {0, 0});
        auto& reel = reelNode.Object().AddComponent<Reel>();
        for (int t = 0; t < TOY_TILES; ++t) {
            // Offsets count from the reel at height 300, so an offset of -100 would put a tile at
            // 200, on the middle row. The colours shift by one place per reel: tile index 5 of
            // reel 1 takes (5 + 1) % 6 = 0, the first colour, while the printed number depends on
            // the tile alone.
            auto tile = reelNode.Panel("Tile" + std::to_string(t));
            // Laid out as a stop would: one tile at each offset.
            tile.Fixed({0.5f, 0.5f}, {TOY_COLUMN - 30, 88}, {0, Reel::OFFSETS[static_cast<std::size_t>(t)]})
                .Color(tiles[(t + r) % TOY_TILES])
                .Rounded(0.2f)
                .Raycast(false);
            auto label = tile.Text("Text", std::to_string(t + 1));
            Style(label, 0.03f, palette::Cream);
        }
        // Reels are listed from left to right, in the order the loop builds them.
        slots.Reels.emplace_back(&reel);
    }
    // This mark and the next bound the middle row at heights 150 and 250. A tile 88 high standing
    // at 200 reaches from 156 to 244, so it fits between them.
    auto line = machine.Panel("Line");
    line.Fixed({0.5f, 0.5f}, {TOY_COLUMN * TOY_REELS + 80, 6}, {0, 200 - 50}).Color(palette::Gold).Raycast(false);
    auto lineTop = machine.Panel("LineTop");
    lineTop.Fixed({0.5f, 0.5f}, {TOY_COLUMN * TOY_REELS + 80, 6}, {0, 200 + 50}).Color(palette::Gold).Raycast(false);

    engine::Ref<Slots> self(&slots);
    Rows rows;
    // For a pad, which has no K.
    rows.push_back({&DevButton(panel, "Spin (K)", {0.5f, 0.2f}, {380, 110}, palette::Ball, [self] { if (self) self->StartSpin(); })});
    auto back = BackTo(panel.Object(), root);
    rows.push_back({&DevButton(panel, "Back", {0.5f, 0.07f}, {380, 100}, palette::Deep, back)});
    Finish(panel, rows);
}

} // namespace

// Creates the DevPanels holder on the canvas, with the main panel and the three tools as siblings
// beneath it. Opening a tool hides the main panel and Back swaps them again, which is why the tool
// builders receive the main panel's object. The main panel and the tools all end up hidden;
// DevPanels gets the main panel as Root.
void BuildDevPanels(engine::Scene&, Parts& parts, GameScreen&) {
    auto ui = engine::ui::Build(*parts.Canvas);
    auto holder = ui.Node("DevPanels");
    auto& panels = holder.Object().AddComponent<DevPanels>();
    auto root = Panel(holder, "Panel", "Developer panels");
    panels.Root = engine::Ref(&root.Object());
    engine::Ref<DevPanels> dev(&panels);

    // The test components sit on the main panel's own object, and the buttons reach them through
    // Refs. UnitTestPlayerPref, added last, gets no button here.
    auto& popups = root.Object().AddComponent<UnitTestPopup>();
    engine::Ref<UnitTestPopup> up(&popups);
    auto& requests = root.Object().AddComponent<UnitTestRequest>();
    engine::Ref<UnitTestRequest> ur(&requests);
    auto& tutorial = root.Object().AddComponent<UnitTestTutorial>();
    engine::Ref<UnitTestTutorial> ut(&tutorial);
    root.Object().AddComponent<UnitTestPlayerPref>();

    // Small enough for the four popup buttons in one row, whose anchors are 0.22 apart.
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
    // Made before its row because the tutorial needs this button as its arrow target below. It
    // still stands second in the row, so the keys go Start, Next, Hide.
    auto& next = DevButton(root, "Next", {0.5f, 0.59f}, SMALL, palette::Deep, [ut] { if (ut) ut->NextStep(); });
    rows.push_back({&DevButton(root, "Start", {0.22f, 0.59f}, SMALL, palette::Felt, [ut] { if (ut) ut->StartTutorial(); }),
                    &next,
                    &DevButton(root, "Hide", {0.78f, 0.59f}, SMALL, palette::Deep, [ut] { if (ut) ut->Hide(); })});
    tutorial.ArrowTarget = engine::Ref(&next.Owner());
    auto status = root.Text("TutorialStatus", "");
    status.Anchors({0.06f, 0.52f}, {0.94f, 0.55f});
    Style(status, 0.02f, palette::Sky);
    tutorial.Status = engine::Ref(status.GetLabel());

    Heading(root, "Ads", 0.46f);
    auto& ads = root.Object().AddComponent<UnitTestAds>();
    engine::Ref<UnitTestAds> ua(&ads);
    rows.push_back({&DevButton(root, "Interstitial", {0.28f, 0.42f}, {400, 100}, palette::Deep, [ua] { if (ua) ua->ShowInterstitialAds(); }),
                    &DevButton(root, "Rewarded", {0.72f, 0.42f}, {400, 100}, palette::Deep, [ua] { if (ua) ua->ShowRewardedAds(); })});
    auto adsStatus = root.Text("AdsStatus", "");
    adsStatus.Anchors({0.06f, 0.35f}, {0.94f, 0.38f});
    Style(adsStatus, 0.02f, palette::Sky);
    ads.Status = engine::Ref(adsStatus.GetLabel());

    Heading(root, "Tools", 0.3f);
    // The tools must exist before their buttons are made: the gacha tester takes this sandbox, and
    // open looks the other two up by name.
    auto& sandbox = BuildSandbox(holder, root.Object(), parts, panels);
    engine::Ref<SANDBOX> sb(&sandbox);
    engine::Ref<engine::SceneObject> from(&root.Object());
    BuildGachaTester(holder, root.Object(), parts, sandbox, panels);
    BuildReelToy(holder, root.Object());
    // A tool takes the panel's place (and its keys) until Back.
    auto open = [from, &holder](const char* name) {
        // The lookup happens while the buttons are being built, and the name must match the one
        // the tool gave to Panel. The returned handler keeps only the two Refs; holder, captured
        // by reference, is not used after this function ends.
        engine::Ref<engine::SceneObject> tool(holder.Object().Find(name));
        return [from, tool] {
            if (from) from->SetActive(false);
            if (tool) tool->SetActive(true);
        };
    };
    rows.push_back({&DevButton(root, "Sandbox", {0.19f, 0.26f}, {300, 100}, palette::Felt, [sb, from] {
                        // The sandbox is opened through its component and not through open, so
                        // that SetActiveSandbox is called both on entering and on Back.
                        if (from) from->SetActive(false);
                        if (sb) sb->SetActiveSandbox(true);
                    }),
                    &DevButton(root, "Gacha prizes", {0.5f, 0.26f}, {300, 100}, palette::Felt, open("GachaTester")),
                    &DevButton(root, "Reel toy", {0.81f, 0.26f}, {300, 100}, palette::Felt, open("ReelToy"))});
    auto close = [dev] { if (dev) dev->SetActive(false); };
    rows.push_back({&DevButton(root, "Close", {0.5f, 0.08f}, {400, 110}, palette::Ball, close)});
    // Rows were added from top to bottom, so Down follows the screen. From the four popup buttons
    // to the two requests the index is clamped: Info leads to Game time, and the other three lead
    // to User data.
    LinkRows(rows);
    AddDefaultFocus(root.Object(), *rows.front().front(), All(rows));
    root.Object().SetActive(false);
}

} // namespace tambrell::content::table

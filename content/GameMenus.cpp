// Around the table: the main menu over the table in menu mode, the pause
// button on the HUD, the roots of the menu's panels, the camera's swing
// between the menu view and the table view, and the game screen wiring them.
#include "content/Focus.h"
#include "content/HudText.h"
#include "content/MetaPanels.h"
#include "content/OptionsPanel.h"
#include "content/Palette.h"
#include "content/Table.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuilder.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/CameraFeedback.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "meta/InventoryUI.h"
#include "meta/ShopWorld.h"
#include "meta/SlotMachineManager.h"
#include "screens/GameScreen.h"
#include "ui/ButtonBase.h"
#include "ui/EscapeAction.h"
#include "ui/MenuSelector.h"
#include "ui/PopupGate.h"
#include "ui/SlidingNumber.h"
#include "ui/TranslatedText.h"

#include <functional>

namespace tambrell::content::table {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using engine::ui::UiBuilder;
using P = engine::AnimationClip::Property;
using C = engine::Animator::Condition;

/// The camera rig's pose in the menu: swung toward the near end, so the
/// table lies tilted under the menu like a table seen from where the player
/// stands; in play it looks straight down.
constexpr Vec3 MENU_TILT{-38, 0, 0};
// Four units less along z than in play. The hold clips, both swings and the first-frame pose read
// these constants, so a changed view stays the same everywhere.
constexpr Vec3 MENU_RIG{0, 0, CAMERA_Z - 4};
constexpr Vec3 PLAY_RIG{0, 0, CAMERA_Z};
constexpr float SWING_SECONDS = 0.7f;

/// A menu button: rounded, its label translated, a click sound, a selector
/// with its focus ring.
MenuSelector& MenuButton(UiBuilder parent, const std::string& name, const std::string& text, const std::string& key,
                         Vec2 anchor, Vec2 size, Color colour, Color ink, float lineHeight,
                         std::function<void()> onClick) {
    // Built with neither caption nor handler; both follow below, once the sound component exists
    // for the handler to refer to.
    auto button = parent.Button(name, "");
    auto* sound = &button.Object().AddComponent<ButtonBase>();
    engine::Ref<ButtonBase> click(sound);
    // The sound comes before the action, and the action still runs if the sound component is gone.
    // onClick is called unchecked, so callers must pass a callable function.
    button.GetButton()->OnClick.AddListener([click, onClick = std::move(onClick)] {
        if (auto* s = click.Get()) s->PlayButtonClick();
        onClick();
    });
    button.Fixed(anchor, size).Color(colour).Rounded(0.5f);
    // The "Text" child is dereferenced unchecked: the button has to bring a child of that name
    // even when its caption is empty.
    UiBuilder label(*button.Object().Find("Text"));
    label.GetLabel()->text = text;
    label.Anchors({0.1f, 0.14f}, {0.9f, 0.86f});
    Font(label, lineHeight, ink);
    Translate(label, key);
    return AddFocus(button.Object(), button.GetButton());
}

/// A pill with a caption over a value; returns the value's label.
engine::Label* Pill(UiBuilder parent, const std::string& name, Vec2 min, Vec2 max, const std::string& caption) {
    auto pill = parent.Panel(name).Anchors(min, max).Color(palette::Deep.WithAlpha(0.92f)).Rounded(0.5f);
    pill.GetImage()->RaycastTarget = false;
    // The value's left edge depends on the caption. Without one the value spans 8% to 92% of the
    // pill; with one it starts at 24%, just inside the caption's box, which ends at 26%.
    float valueFrom = 0.08f;
    if (!caption.empty()) {
        auto cap = pill.Text("Caption", caption);
        cap.Anchors({0.06f, 0}, {0.26f, 1});
        Font(cap, 0.03f, palette::Gold);
        valueFrom = 0.24f;
    }
    auto value = pill.Text("Value", "");
    value.Anchors({valueFrom, 0.08f}, {0.92f, 0.92f});
    Font(value, 0.03f, palette::Cream);
    return value.GetLabel();
}

void BuildMenuUI(UiBuilder ui, GameScreen& screen) {
    // The button handlers capture this Ref by value and test it at each click, so a click after
    // the screen is gone does nothing.
    engine::Ref<GameScreen> self(&screen);
    auto menu = ui.Node("MenuUI");
    // A soft shade at the top and the bottom, so the texts read over the table.
    auto top = menu.Panel("TopShade").Anchors({0, 0.7f}, {1, 1}).Color(palette::Night.WithAlpha(0.72f));
    // Neither shade may take presses: they are backdrops covering the top 30% and the bottom 36%
    // of the menu, the latter right behind the buttons.
    top.GetImage()->RaycastTarget = false;
    auto bottom = menu.Panel("BottomShade").Anchors({0, 0}, {1, 0.36f}).Color(palette::Night.WithAlpha(0.72f));
    bottom.GetImage()->RaycastTarget = false;

    // The shadow has the title's anchors, moved 6 right and 8 down, and is created first so that
    // the gold title lies over it. Text, anchors and line height are written twice and must change
    // together.
    auto shadow = menu.Text("TitleShadow", "TAMBRELL");
    shadow.Anchors({0.05f, 0.775f}, {0.95f, 0.895f}).Position({6, -8});
    Font(shadow, 0.1f, palette::BallShade);
    auto title = menu.Text("Title", "TAMBRELL");
    title.Anchors({0.05f, 0.775f}, {0.95f, 0.895f});
    Font(title, 0.1f, palette::Gold);

    // The empty caption gives the value the full width of the pill. The label starts blank and
    // shows nothing until the screen writes to it.
    screen.MenuStageText = engine::Ref(Pill(menu, "StagePill", {0.05f, 0.925f}, {0.47f, 0.975f}, ""));
    auto* dollars = Pill(menu, "DollarPill", {0.53f, 0.925f}, {0.95f, 0.975f}, "$");
    // The counter sits on the value label's own object and writes to that label. It is appended to
    // a list, so other dollar displays can be registered with the screen in the same way.
    auto& counter = dollars->Owner().AddComponent<SlidingNumber>();
    counter.Text = engine::Ref(dollars);
    screen.DollarNumber.push_back(engine::Ref(&counter));

    auto keys = menu.Text("KeysHint", "Arrows move  ·  Enter selects  ·  Esc goes back");
    keys.Anchors({0.05f, 0.015f}, {0.95f, 0.045f});
    Font(keys, 0.017f, palette::Sky.WithAlpha(0.85f));
    Translate(keys, "Menu/Keys");

    // The buttons have a node of their own, apart from the shades and texts, so the screen can
    // address them through MainMenuSelector without touching the rest of the menu.
    auto selectors = menu.Node("MainMenuSelector");
    auto& play = MenuButton(selectors, "PlayButton", "Play", "Menu/Play", {0.5f, 0.255f}, {640, 180}, palette::Ball,
                            palette::Cream, 0.05f, [self] { if (self) self->Play(); });
    constexpr Vec2 SMALL{300, 130};
    auto& gacha = MenuButton(selectors, "GachaButton", "Gacha", "Menu/Gacha", {0.2f, 0.115f}, SMALL, palette::Gold,
                             palette::Night, 0.028f, [self] { if (self) self->SetActiveGacha(true); });
    auto& inventory = MenuButton(selectors, "InventoryButton", "Inventory", "Menu/Inventory", {0.5f, 0.115f}, SMALL,
                                 palette::Sky, palette::Night, 0.028f, [self] { if (self) self->SetActiveInventory(true); });
    auto& options = MenuButton(selectors, "OptionsButton", "Options", "Menu/Options", {0.8f, 0.115f}, SMALL,
                               palette::Cream, palette::Night, 0.028f, [self] { if (self) self->SetActiveOption(true); });
    // LinkRow joins the three small buttons to one another; the links to and from the big button
    // above them are set by hand below.
    LinkRow({&gacha, &inventory, &options});
    for (auto* s : {&gacha, &inventory, &options}) s->SetLink(Enum::SelectDirection::Up, &play);
    // From the big button every way leads down to the row: left and right
    // to its ends, down to its middle.
    play.SetLink(Enum::SelectDirection::Down, &inventory);
    play.SetLink(Enum::SelectDirection::Left, &gacha);
    play.SetLink(Enum::SelectDirection::Right, &options);
    // Play takes the focus by default. The list names the four selectors of this menu, so a button
    // added here belongs in it too.
    AddDefaultFocus(selectors.Object(), play, {&play, &gacha, &inventory, &options});

    screen.MenuUI = engine::Ref(&menu.Object());
    screen.MainMenuSelector = engine::Ref(&selectors.Object());
    // Hidden at the start, like the HUD. CameraPosition receives both objects in BuildMenus, and
    // its calls come at the ends of the camera's swings.
    menu.Object().SetActive(false);
}

/// Two bars: the pause sign on the HUD's pause button.
void BuildPauseButton(engine::SceneObject& hud, GameScreen& screen) {
    engine::Ref<GameScreen> self(&screen);
    auto button = engine::ui::Build(hud).Button("PauseButton", "", [self] {
        // A mouse player's Escape: the same rules.
        if (auto* s = self.Get(); s && !s->checkmenu && !PopupBlocksInput()) s->PauseGame();
    });
    button.Fixed({0.09f, 0.052f}, {132, 132}).Color(palette::Deep).Ellipse();
    // The bars below take the place of a caption, so the button's text child is switched off.
    if (auto* text = button.Object().Find("Text")) text->SetActive(false);
    // Each bar is 22 wide and centred 20 from the middle, so they cover -31 to -9 and 9 to 31,
    // with a gap of 18 between them.
    for (float x : {-20.0f, 20.0f}) {
        auto bar = button.Panel("Bar").Fixed({0.5f, 0.5f}, {22, 62}, {x, 0}).Color(palette::Cream).Rounded(0.3f);
        // A press on a bar has to reach the round button behind it.
        bar.GetImage()->RaycastTarget = false;
    }
}

// Gives the rig an animator with two resting states, Menu and Table, and two swings between them.
// The triggers "play" and "back" start a swing, the end of its clip leads to the resting state,
// and the same end tells CameraPosition to switch the interface.
void BuildCameraSwing(engine::SceneObject& rig, GameScreen& screen, CameraPosition& position) {
    // Two equal keys a second apart give the resting pose a clip of real length, which keeps the
    // rig in place for as long as the state lasts.
    auto hold = [](const std::string& name, Vec3 euler, Vec3 at) {
        auto c = std::make_shared<engine::AnimationClip>(name);
        c->Add("", P::LocalEuler, {{0, euler}, {1, euler}}).Add("", P::LocalPosition, {{0, at}, {1, at}});
        return c;
    };
    auto swing = [](const std::string& name, Vec3 fromEuler, Vec3 toEuler, Vec3 from, Vec3 to) {
        auto c = std::make_shared<engine::AnimationClip>(name);
        c->Add("", P::LocalEuler, {{0, fromEuler}, {SWING_SECONDS, toEuler}})
            .Add("", P::LocalPosition, {{0, from}, {SWING_SECONDS, to}});
        return c;
    };
    auto& anim = rig.AddComponent<engine::Animator>();
    // Real time: leaving a paused stage swings back even at time scale 0.
    anim.Mode = engine::Animator::UpdateMode::Real;
    // Each swing ends on the values the next state holds, so the change of state makes no jump:
    // Play turns from -38 to 0 degrees and moves from CAMERA_Z - 4 to CAMERA_Z in 0.7 seconds, and
    // Table holds exactly that.
    anim.AddState("Menu", hold("Menu", MENU_TILT, MENU_RIG))
        .AddState("Play", swing("Play", MENU_TILT, Vec3(0), MENU_RIG, PLAY_RIG))
        .AddState("Table", hold("Table", Vec3(0), PLAY_RIG))
        .AddState("Back", swing("Back", Vec3(0), MENU_TILT, PLAY_RIG, MENU_RIG));
    // The triggered transitions name no source state, while the unconditional ones name the swing
    // they leave. The trigger names are what users of CameraAnimator must set, so renaming one
    // means changing both sides.
    anim.AddTransition({"", "Play", {C::Trigger("play")}, false});
    anim.AddTransition({"Play", "Table", {}, true});
    anim.AddTransition({"", "Back", {C::Trigger("back")}, false});
    anim.AddTransition({"Back", "Menu", {}, true});
    engine::Ref<CameraPosition> cam(&position);
    // The game's interface and the line wait for the end of the swing, when the camera has reached
    // the table view. The Ref is tested because the animator may outlast the component.
    anim.OnClipEnd("Play", [cam] {
        if (auto* c = cam.Get()) {
            c->SetUIGame();
            c->SetLine();
        }
    });
    anim.OnClipEnd("Back", [cam] {
        if (auto* c = cam.Get()) c->SetMenuUI();
    });
    screen.CameraAnimator = engine::Ref(&anim);
    // The menu pose from the first frame, before the first transition.
    rig.GetTransform().LocalPosition = MENU_RIG;
    // MENU_TILT is in degrees, as the clips use it, but glm builds a quaternion from radians.
    rig.GetTransform().LocalRotation = glm::quat(glm::radians(MENU_TILT));
}

} // namespace

// Creates the game screen on the canvas, builds the menus and panels, and hands the screen a
// reference to each. It reads the stage, scores, pools, shot power, HUD and camera rig out of
// parts, so it must run after the builders that fill them in.
void BuildMenus(engine::Scene& scene, Parts& parts) {
    auto& root = *parts.Canvas;
    auto& screen = root.AddComponent<GameScreen>();
    screen.StageSettings = engine::Ref(parts.Stage);
    screen.ScoreList = engine::Ref(parts.Scores);
    screen.ScoreObjectPooler = engine::Ref(parts.ScoreLabels);
    screen.TrailBasePooler = engine::Ref(parts.Trails);
    screen.HitEffect = engine::Ref(parts.Flash);
    screen.BallPower = engine::Ref(parts.Power);
    screen.MainGameUI = engine::Ref(parts.Hud);
    screen.GameWorld = engine::Ref(parts.GameWorld);
    // Set before the panels are built, because BuildTutorial receives parts as well, and BuildGame
    // dereferences this pointer for the developer panels afterwards.
    parts.Screen = &screen;

    auto ui = engine::ui::Build(root);
    BuildPauseButton(*parts.Hud, screen);
    BuildMenuUI(ui, screen);
    engine::Ref<GameScreen> self(&screen);
    auto& gachaRoot = ui.Node("GachaUI").Object();
    // The panel knows the screen only through these two callbacks. Its manager has to exist before
    // the inventory is built, which takes it as Pictures.
    auto& gacha = BuildGachaPanel(gachaRoot, {.OnBack = [self] { if (self) self->SetActiveGacha(false); },
                                              .RefreshNumber = [self] { if (self) self->RefreshNumber(); }});
    gachaRoot.SetActive(false);
    screen.GachaUI = engine::Ref(&gachaRoot);
    screen.SlotMachineManager = engine::Ref(&gacha);
    auto& inventoryRoot = ui.Node("InventoryUI").Object();
    auto& inventory = BuildInventoryPanel(inventoryRoot, {.OnBack = [self] { if (self) self->SetActiveInventory(false); },
                                                          .Stage = parts.Stage,
                                                          .Pictures = &gacha});
    inventoryRoot.SetActive(false);
    screen.InventoryUI = engine::Ref(&inventoryRoot);
    screen.Inventory = engine::Ref(&inventory);
    // The showroom is an object of its own in the scene, not a child of InventoryUI, so hiding the
    // panel does not hide it. The screen therefore gets a separate reference.
    if (inventory.ShopWorld) screen.ShopWorld = engine::Ref(&inventory.ShopWorld->Owner());
    // Here the panel's own image is the background, and it takes raycasts so that presses do not
    // reach what lies beneath.
    auto& options = ui.Panel("OptionUI").Color(palette::Night).Raycast(true).Object();
    BuildOptionsPanel(options, screen);
    screen.OptionUI = engine::Ref(&options);
    BuildTutorial(scene, parts, screen);

    auto& position = parts.CameraRig->AddComponent<CameraPosition>();
    // Reads the reference BuildMenuUI stored, so the menu has to be built before this.
    position.MainMenu = engine::Ref(screen.MenuUI.Get());
    position.MainGame = engine::Ref(parts.Hud);
    position.Line = parts.Power->LinePosition;
    screen.CameraPosition = engine::Ref(&position);
    // Comes after the position component is complete, since the clip-end callbacks keep a
    // reference to it.
    BuildCameraSwing(*parts.CameraRig, screen, position);
    parts.Hud->SetActive(false);
}

} // namespace tambrell::content::table

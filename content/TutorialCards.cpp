// The first start's tutorial: a row of five cards over the menu, each with a
// picture drawn from the table itself (the ball on its start line, the aim
// line and the power bar, the balls of the stage, a launcher throwing, the
// whole table at a won stage), a page indicator, the line of text under the
// cards, and the close control on the last card.
#include "content/Focus.h"
#include "content/Palette.h"
#include "content/Table.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiBuilder.h"
#include "gameplay/InterfaceMotion.h"
#include "gameplay/Movers.h"
#include "screens/GameScreen.h"
#include "tutorial/TutorialPictures.h"
#include "tutorial/TutorialUI.h"
#include "ui/ButtonBase.h"
#include "ui/Carousel.h"
#include "ui/DefaultSelector.h"
#include "ui/DragSnapper.h"
#include "ui/MenuSelector.h"
#include "ui/TranslatedText.h"

#include <string>
#include <vector>

namespace tambrell::content::table {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using engine::ui::UiBuilder;

constexpr int CARDS = 5;
/// A card in reference units, and the gap between two.
constexpr Vec2 CARD{820, 980};
constexpr float CARD_GAP = 80;
/// Normalised scroll units per second of a snap: a card in about 0.15 s.
constexpr float SNAP_SPEED = 1.6f;

UiBuilder& Font(UiBuilder& b, float lineHeight, Color c, bool wrap = false) {
    b.LineHeight(lineHeight).Color(c);
    b.GetLabel()->font = DisplayFont();
    b.GetLabel()->bestFit = true;
    b.GetLabel()->wrap = wrap;
    return b;
}

TranslatedText& Translate(UiBuilder& label, const std::string& key) {
    auto& t = label.Object().AddComponent<TranslatedText>();
    t.Key = key;
    return t;
}

engine::Image* Quiet(UiBuilder b) {
    b.GetImage()->RaycastTarget = false;
    return b.GetImage();
}

/// A key cap ("<", ">", "OK") of the remote's version of a picture.
void KeyCap(UiBuilder parent, const std::string& text, Vec2 anchor, Vec2 size = {120, 120}) {
    auto cap = parent.Panel("Key").Fixed(anchor, size).Color(palette::Cream).Rounded(0.25f);
    Quiet(cap);
    auto label = cap.Text("Text", text);
    Font(label, 0.03f, palette::Night);
}

/// A fingertip with a ring: where the touch version of a picture says to touch.
void Finger(UiBuilder parent, Vec2 anchor, const std::string& gesture) {
    auto ring = parent.Panel("Ring").Fixed(anchor, {150, 150}).Color(palette::Cream).Ellipse();
    ring.GetImage()->Outline = 0.12f;
    Quiet(ring);
    Quiet(ring.Panel("Tip").Fixed({0.5f, 0.5f}, {70, 70}).Color(palette::Cream.WithAlpha(0.9f)).Ellipse());
    if (!gesture.empty()) {
        auto label = parent.Text("Gesture", gesture);
        label.Fixed({anchor.x, anchor.y - 0.14f}, {300, 80});
        Font(label, 0.03f, palette::Cream);
    }
}

/// The power bar as the table shows it, its needle in the perfect band.
void PowerBar(UiBuilder parent) {
    auto bar = parent.Panel("PowerBar").Anchors({0.08f, 0.84f}, {0.92f, 0.94f}).Color(palette::Night).Rounded(0.5f);
    Quiet(bar);
    struct Band {
        float From, To;
        Color Colour;
    };
    const Band bands[] = {{0, 12, palette::GradeClumsy},   {12, 31, palette::GradeNotBad}, {31, 45, palette::GradeGood},
                          {45, 55, palette::GradePerfect}, {55, 69, palette::GradeGood},   {69, 89, palette::GradeNotBad},
                          {89, 100, palette::GradeClumsy}};
    auto track = bar.Node("Track").Inset(8);
    for (const auto& b : bands) Quiet(track.Panel("Band").Anchors({b.From / 100, 0}, {b.To / 100, 1}).Color(b.Colour));
    auto needle = track.Panel("Needle").Anchors({0.5f, -0.45f}, {0.5f, 1.45f}).Size({26, 0}).Color(palette::Cream).Rounded(0.5f);
    Quiet(needle);
    auto grade = parent.Panel("Grade").Anchors({0.2f, 0.67f}, {0.8f, 0.83f}).Color({1, 1, 1, 1});
    grade.GetImage()->Sprite = GradeTexture(PowerBarImage::Perfect);
    grade.GetImage()->preserveAspect = 512.0f / 160.0f;
    Quiet(grade);
}

/// The card's frame and its picture; returns the picture.
UiBuilder Card(UiBuilder row, int index, std::vector<engine::Ref<engine::RectTransform>>& cells) {
    auto card = row.Panel("Card" + std::to_string(index)).Color(palette::Deep).Rounded(0.06f);
    card.Rect().AnchorMin = card.Rect().AnchorMax = {0, 0.5f};
    card.Rect().Pivot = {0.5f, 0.5f};
    card.Rect().SizeDelta = CARD;
    // The pointer passes through to the row, which takes the swipe.
    Quiet(card);
    cells.push_back(engine::Ref(&card.Rect()));
    auto picture = card.Panel("Picture").Inset(26).Color(palette::Felt).Rounded(0.05f);
    Quiet(picture);
    return picture;
}

/// The touch and remote versions of a card's hints, switched by the card.
std::pair<UiBuilder, UiBuilder> Versions(UiBuilder card, UiBuilder picture) {
    auto touch = picture.Node("Touch");
    auto remote = picture.Node("Remote");
    auto& switcher = card.Object().AddComponent<ObjectSwitcher>();
    switcher.ObjectForMobile = engine::Ref(&touch.Object());
    switcher.ObjectForTV = engine::Ref(&remote.Object());
    remote.Object().SetActive(false);
    return {touch, remote};
}

engine::SceneObject& Prop(engine::SceneObject& parent, const std::string& name, Vec3 at) {
    auto& o = parent.CreateChild(name);
    o.GetTransform().LocalPosition = at;
    return o;
}

engine::LineRenderer& Line(engine::SceneObject& o, std::vector<Vec3> points, float width, Color from, Color to) {
    auto& line = o.AddComponent<engine::LineRenderer>();
    line.SetPositions(std::move(points));
    line.Width = width;
    line.StartColor = from;
    line.EndColor = to;
    line.SortingOrder = 2;
    return line;
}

engine::Ref<engine::SceneObject> Named(engine::Scene& scene, const std::string& name) {
    return engine::Ref(scene.Find(name));
}

} // namespace

void BuildTutorial(engine::Scene& scene, Parts& parts, GameScreen& screen) {
    auto ui = engine::ui::Build(*parts.Canvas);
    auto panel = ui.Panel("TutorialUI").Color(palette::Night).Raycast(true);
    auto& tutorial = panel.Object().AddComponent<TutorialUI>();

    auto title = panel.Text("Title", "How to Play");
    title.Anchors({0.08f, 0.885f}, {0.92f, 0.955f});
    Font(title, 0.05f, palette::Gold);
    Translate(title, "Menu/Tutorial");

    // The row of cards: a view over the whole width that takes the swipe.
    auto view = panel.Panel("Cards").Anchors({0, 0.31f}, {1, 0.87f}).Color({0, 0, 0, 0}).Raycast(true);
    auto& scroll = view.Object().AddComponent<engine::ScrollView>();
    scroll.Horizontal = true;
    scroll.Vertical = false;
    scroll.Inertia = false;
    auto row = view.Node("Row");
    row.Rect().AnchorMin = {0, 0};
    row.Rect().AnchorMax = {0, 1};
    row.Rect().Pivot = {0, 0.5f};
    scroll.Content = engine::Ref(&row.Rect());
    auto& container = row.Object().AddComponent<tambrell::Container>();
    // The first card stands in the middle of the view at the start, the last
    // at the end.
    container.Margin = {engine::Canvas::PORTRAIT_REFERENCE.x / 2, 0};
    container.Padding = {CARD_GAP, 0};
    auto& snapper = view.Object().AddComponent<DragSnapper>();
    snapper.scrollView = engine::Ref(&scroll);
    snapper.itemCount = CARDS;
    snapper.speed = SNAP_SPEED;

    // The table's own objects the pictures are drawn from.
    std::vector<engine::Ref<engine::SceneObject>> table{engine::Ref(parts.Floor)};
    for (const char* wall : {"WallLeft", "WallRight", "WallNear", "WallFar"}) table.push_back(Named(scene, wall));
    std::vector<engine::Ref<engine::SceneObject>> balls, launchers;
    for (int i = 0; i < BOUNCY_BALLS; ++i) balls.push_back(Named(scene, "Ball" + std::to_string(i)));
    for (int i = 0; i < LAUNCHERS; ++i) launchers.push_back(Named(scene, "Launcher" + std::to_string(i)));
    auto mainBall = engine::Ref(parts.MainBall);
    auto startLine = Named(scene, "LinePosition");
    auto aimGuide = Named(scene, "RotationArea");

    // Props of the pictures, beside the table's objects and never shown in play.
    auto& props = scene.CreateObject("TutorialProps");
    props.SetActive(false);
    auto& aimLine = Prop(props, "AimLine", {});
    Line(aimLine, {MAIN_BALL_START, {6, 1, 4}, {-3, 1, 18}}, 0.45f, palette::Cream.WithAlpha(0.85f),
         palette::Gold.WithAlpha(0.6f));
    // A ball just thrown from a launcher, with the path it came along.
    auto& throwRoot = Prop(props, "Throw", {});
    auto& thrown = Prop(throwRoot, "Ball", {3.2f, 1, 3.6f});
    thrown.GetTransform().LocalScale = Vec3(2 * BALL_RADIUS);
    thrown.AddComponent<engine::MeshRenderer>(engine::Mesh::Sphere(36, 24), TierMaterial(BouncyBallSkin::Gold));
    auto& path = Prop(throwRoot, "Path", {});
    Line(path, {{0, 1.2f, 0}, {1.2f, 1.2f, 1.5f}, {2.4f, 1.2f, 2.9f}}, 0.9f, palette::Fire.WithAlpha(0),
         palette::Fire.WithAlpha(0.8f));
    auto& camObject = scene.CreateObject("TutorialCamera");
    camObject.SetActive(false);
    auto& camera = camObject.AddComponent<engine::Camera>();
    camera.Mode = engine::Camera::Projection::Orthographic;
    camera.NearClip = 1;
    camera.FarClip = 120;
    camera.Background = palette::Night;
    auto& pictures = panel.Object().AddComponent<TutorialPictures>();
    pictures.Camera = engine::Ref(&camera);
    pictures.TableMin = {-WALL_INNER_X, WALL_NEAR_Z};
    pictures.TableMax = {WALL_INNER_X, WALL_FAR_Z};

    auto with = [&](std::vector<engine::Ref<engine::SceneObject>> more) {
        auto all = table;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    std::vector<engine::Ref<engine::RectTransform>> cells;
    auto shot = [&](UiBuilder picture, Vec3 centre, float halfHeight, std::vector<engine::Ref<engine::SceneObject>> objects) {
        TutorialPictures::Shot s;
        s.Target = engine::Ref(picture.GetImage());
        s.Centre = centre;
        s.HalfHeight = halfHeight;
        s.Objects = std::move(objects);
        pictures.Shots.push_back(std::move(s));
        return &pictures.Shots.back();
    };

    // 1: the ball on its start line, moved along it, then aimed.
    {
        auto picture = Card(row, 0, cells);
        shot(picture, {0, 0, -9}, 9, with({mainBall, startLine, aimGuide}));
        auto [touch, remote] = Versions(UiBuilder(*picture.Object().Parent()), picture);
        Finger(touch, {0.78f, 0.3f}, "< >");
        KeyCap(remote, "<", {0.3f, 0.22f});
        KeyCap(remote, ">", {0.7f, 0.22f});
    }
    // 2: the aim line to the first touch, and the power bar stopped in its
    // perfect band.
    {
        auto picture = Card(row, 1, cells);
        auto all = with({mainBall, engine::Ref(&aimLine)});
        all.insert(all.end(), balls.begin(), balls.end());
        shot(picture, {0, 0, 2}, 16, all);
        PowerBar(picture);
        auto [touch, remote] = Versions(UiBuilder(*picture.Object().Parent()), picture);
        Finger(touch, {0.8f, 0.55f}, "");
        KeyCap(remote, "OK", {0.5f, 0.45f}, {180, 110});
    }
    // 3: the stage's balls, whose tiers score differently.
    {
        auto picture = Card(row, 2, cells);
        auto all = with({mainBall});
        all.insert(all.end(), balls.begin(), balls.end());
        shot(picture, {0, 0, 10}, 15, all);
        Versions(UiBuilder(*picture.Object().Parent()), picture);
    }
    // 4: a launcher of the stage throwing a ball.
    {
        auto picture = Card(row, 3, cells);
        auto* s = shot(picture, {0, 0, 10}, 7, table);
        s->Follow = launchers;
        s->Props = engine::Ref(&throwRoot);
        Versions(UiBuilder(*picture.Object().Parent()), picture);
    }
    // 5: the whole table of a won stage, its reward.
    {
        auto picture = Card(row, 4, cells);
        auto all = with({mainBall});
        all.insert(all.end(), launchers.begin(), launchers.end());
        shot(picture, {0, 0, (WALL_NEAR_Z + WALL_FAR_Z) / 2}, 27, all);
        auto banner = picture.Panel("Won").Anchors({0.1f, 0.42f}, {0.9f, 0.6f}).Color(palette::Night.WithAlpha(0.85f)).Rounded(0.3f);
        Quiet(banner);
        auto text = banner.Text("Text", "Stage clear!");
        text.Anchors({0.05f, 0.1f}, {0.95f, 0.9f});
        Font(text, 0.045f, palette::Gold);
        Translate(text, "Tutorial/Won");
        auto reward = picture.Panel("Reward").Anchors({0.3f, 0.26f}, {0.7f, 0.38f}).Color(palette::Deep).Rounded(0.5f);
        Quiet(reward);
        auto amount = reward.Text("Text", "+ $");
        Font(amount, 0.035f, palette::Cream);
        Versions(UiBuilder(*picture.Object().Parent()), picture);
    }
    container.Children = cells;
    tutorial.Snapper = engine::Ref(&snapper);
    tutorial.Container = engine::Ref(&container);
    tutorial.Pictures = engine::Ref(&pictures);

    // The page indicator: a dim dot per card, the current one lit.
    auto dots = panel.Node("Pages").Anchors({0.3f, 0.275f}, {0.7f, 0.305f});
    auto& carousel = dots.Object().AddComponent<Carousel>();
    for (int i = 0; i < CARDS; ++i) {
        float x = (static_cast<float>(i) + 0.5f) / CARDS;
        Quiet(dots.Panel("Dot").Fixed({x, 0.5f}, {30, 30}).Color(palette::Sky.WithAlpha(0.35f)).Ellipse());
        auto lit = dots.Panel("Lit" + std::to_string(i)).Fixed({x, 0.5f}, {42, 42}).Color(palette::Gold).Ellipse();
        Quiet(lit);
        carousel.Targets.push_back(engine::Ref(&lit.Object()));
    }
    tutorial.Carousel = engine::Ref(&carousel);

    auto info = panel.Text("InfoText", "");
    info.Anchors({0.08f, 0.16f}, {0.92f, 0.26f});
    Font(info, 0.03f, palette::Cream, true);
    tutorial.InfoText = engine::Ref(&Translate(info, ""));

    auto keys = panel.Text("KeysHint", "Arrows turn the cards");
    keys.Anchors({0.05f, 0.015f}, {0.95f, 0.045f});
    Font(keys, 0.017f, palette::Sky.WithAlpha(0.85f));
    Translate(keys, "Tutorial/Keys");

    // The close control, with its focus for the keys and the pad.
    auto trigger = panel.Node("Trigger").Anchors({0, 0.05f}, {1, 0.15f});
    engine::Ref<TutorialUI> self(&tutorial);
    auto close = trigger.Button("CloseButton", "");
    auto* click = &close.Object().AddComponent<ButtonBase>();
    engine::Ref<ButtonBase> sound(click);
    close.GetButton()->OnClick.AddListener([self, sound] {
        if (auto* s = sound.Get()) s->PlayButtonClick();
        if (auto* t = self.Get()) t->Close();
    });
    close.Fixed({0.5f, 0.5f}, {560, 150}).Color(palette::Ball).Rounded(0.5f);
    UiBuilder label(*close.Object().Find("Text"));
    label.GetLabel()->text = "Let's play!";
    label.Anchors({0.1f, 0.14f}, {0.9f, 0.86f});
    Font(label, 0.04f, palette::Cream);
    Translate(label, "Tutorial/Close");
    auto& closeFocus = AddFocus(close.Object(), close.GetButton());
    AddDefaultFocus(trigger.Object(), closeFocus, {&closeFocus});
    tutorial.Trigger = engine::Ref(&trigger.Object());
    tutorial.ButtonTrigger = engine::Ref(close.GetButton());

    if (auto* menu = screen.MainMenuSelector.Get()) {
        tutorial.MenuDefault = engine::Ref(menu->GetComponent<DefaultSelector>());
        if (auto* play = menu->Find("PlayButton")) tutorial.TutorialMenuSelector =
            engine::Ref(play->GetComponent<MenuSelector>());
    }
    panel.Object().SetActive(false);
    screen.TutorialUI = engine::Ref(&panel.Object());
}

} // namespace tambrell::content::table

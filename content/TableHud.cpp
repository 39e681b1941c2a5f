// The game scene's interface over the table: the score strip at the top
// (stage, turn, fast-forward sign, progress bar with the score), the shot
// controls at the bottom (the position, direction and launch buttons, the
// power bar with its grade bands), the grade picture, the turn banner, the
// aim marker and the hit flash. Interface animations change alpha and
// activity only; each animator sits on a holder that stays active, so a
// hidden part can be shown again.
#include "content/HudText.h"
#include "content/Palette.h"
#include "content/Table.h"
#include "core/Enum.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiBuilder.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/Scoring.h"
#include "gameplay/CameraFeedback.h"
#include "gameplay/StageSettings.h"
#include "ui/JoystickHoldTrigger.h"
#include "ui/PopupGate.h"
#include "ui/TranslatedText.h"

#include <functional>

namespace tambrell::content::table {
namespace {

using engine::Color;
using engine::Vec2;
using engine::ui::UiBuilder;
using P = engine::AnimationClip::Property;
using C = engine::Animator::Condition;

/// Bottom of the score strip and top of the controls' strip, as fractions of
/// the canvas height (the table's rails end there on a 9:16 window).
constexpr float TOP_STRIP = 0.893f;
constexpr float BOTTOM_STRIP = 0.165f;
constexpr Vec2 BUTTON_SIZE{560, 150};
constexpr Vec2 BUTTON_ANCHOR{0.5f, 0.052f};
/// Screen size of a ball: 2 world units of the 72 the view shows in height.
constexpr float BALL_ON_SCREEN = 1920.0f * 2 / 72;

/// A label the game writes to.
engine::Label* GameText(UiBuilder parent, const std::string& name, const std::string& text, float lineHeight, Color c) {
    auto label = parent.Text(name, text);
    Font(label, lineHeight, c);
    return label.GetLabel();
}

/// A clip that shows `path` by fading it in, holds, fades it out, hides it.
std::shared_ptr<engine::AnimationClip> PopClip(const std::string& name, const std::string& path, float in, float hold,
                                               float out) {
    auto c = std::make_shared<engine::AnimationClip>(name);
    c->Add(path, P::Active, {{0, 1.0f}, {in + hold + out, 0.0f}})
        .Add(path, P::Alpha, {{0, 0.0f}, {in, 1.0f}, {in + hold, 1.0f}, {in + hold + out, 0.0f}});
    return c;
}

std::shared_ptr<engine::AnimationClip> HiddenClip(const std::string& path) {
    auto c = std::make_shared<engine::AnimationClip>("Hidden");
    c->Add(path, P::Active, {{0, 0.0f}});
    return c;
}

/// Holder with an animator: "Hidden" until the trigger, then the pop clip,
/// then "Hidden" again.
engine::Animator& PopAnimator(engine::SceneObject& holder, const std::string& trigger,
                              std::shared_ptr<engine::AnimationClip> pop, const std::string& path) {
    auto& anim = holder.AddComponent<engine::Animator>();
    anim.AddState("Hidden", HiddenClip(path)).AddState("Pop", std::move(pop));
    anim.AddTransition({"", "Pop", {C::Trigger(trigger)}, false});
    anim.AddTransition({"Pop", "Hidden", {}, true});
    return anim;
}

void BuildScoreStrip(UiBuilder hud, StageSettings& stage) {
    // The texts stay empty until the first stage is set up (after sign-in),
    // so the strip never shows made-up numbers behind the first popups.
    auto strip = hud.Node("ScoreStrip").Anchors({0, TOP_STRIP}, {1, 1});

    auto stagePill = strip.Panel("StagePill").Anchors({0.035f, 0.52f}, {0.36f, 0.9f}).Color(palette::Deep).Rounded(0.5f);
    stagePill.GetImage()->RaycastTarget = false;
    stage.MainGameUI.StageText = engine::Ref(GameText(stagePill, "StageText", "", 0.024f, palette::Cream));

    auto turnPill = strip.Panel("TurnPill").Anchors({0.64f, 0.52f}, {0.965f, 0.9f}).Color(palette::Deep).Rounded(0.5f);
    turnPill.GetImage()->RaycastTarget = false;
    auto caption = turnPill.Text("Caption", "TURN");
    caption.Anchors({0.06f, 0}, {0.42f, 1});
    Font(caption, 0.017f, palette::Sky);
    Translate(caption, "Table/Turn");
    auto value = turnPill.Node("Value").Anchors({0.38f, 0}, {0.96f, 1});
    stage.MainGameUI.TurnText = engine::Ref(GameText(value, "TurnText", "", 0.024f, palette::Cream));

    // Shown while the table runs fast.
    auto fast = strip.Panel("FastForward").Anchors({0.405f, 0.52f}, {0.595f, 0.9f}).Color(palette::Gold).Rounded(0.5f);
    fast.GetImage()->RaycastTarget = false;
    auto sign = fast.Panel("Sign").Anchors({0.12f, 0.22f}, {0.5f, 0.78f}).Color(palette::Night);
    sign.GetImage()->Sprite = FastForwardTexture();
    sign.GetImage()->preserveAspect = 1.5f;
    sign.GetImage()->RaycastTarget = false;
    auto times = fast.Text("Times", "x6");
    times.Anchors({0.5f, 0}, {0.92f, 1});
    Font(times, 0.022f, palette::Night);
    fast.Object().SetActive(false);
    stage.FastFowardButton = engine::Ref(&fast.Object());

    // The progress bar, the score over it.
    auto bar = strip.Panel("Progress").Anchors({0.035f, 0.1f}, {0.965f, 0.4f}).Color(palette::Deep).Rounded(0.5f);
    bar.GetImage()->RaycastTarget = false;
    auto fill = bar.Panel("ProgressScoreBar").Inset(6).Color(palette::Gold).Rounded(0.5f);
    fill.GetImage()->Fill = engine::Image::FillMethod::Horizontal;
    fill.GetImage()->FillAmount = 0;
    fill.GetImage()->RaycastTarget = false;
    stage.MainGameUI.ProgressScoreBar = engine::Ref(fill.GetImage());
    // The score sits on a dark pill of its own: the gold fill passes under
    // it, and cream on gold would not read.
    auto pill = bar.Panel("ScorePill").Anchors({0.33f, 0.08f}, {0.67f, 0.92f}).Color(palette::Night.WithAlpha(0.9f)).Rounded(0.5f);
    pill.GetImage()->RaycastTarget = false;
    stage.MainGameUI.ScoreText = engine::Ref(GameText(pill, "ScoreText", "", 0.021f, palette::Cream));
}

void BuildTurnBanner(UiBuilder hud, StageSettings& stage) {
    auto holder = hud.Node("TurnBanner");
    auto banner = holder.Panel("Banner").Anchors({0, 0.5f}, {1, 0.575f}).Color(palette::Night.WithAlpha(0.82f));
    banner.GetImage()->RaycastTarget = false;
    auto stripe = banner.Panel("Stripe").Anchors({0, 0.86f}, {1, 0.93f}).Color(palette::Gold);
    stripe.GetImage()->alphaSource = engine::Ref(banner.GetImage());
    stripe.GetImage()->RaycastTarget = false;
    auto stripe2 = banner.Panel("Stripe2").Anchors({0, 0.07f}, {1, 0.14f}).Color(palette::Gold);
    stripe2.GetImage()->alphaSource = engine::Ref(banner.GetImage());
    stripe2.GetImage()->RaycastTarget = false;
    auto text = banner.Text("TurnInfoText", "TURN 1 / 1");
    Font(text, 0.04f, palette::Cream);
    text.GetLabel()->alphaSource = engine::Ref(banner.GetImage());
    stage.TurnInfoText = engine::Ref(text.GetLabel());
    stage.TurnBannerAnimator =
        engine::Ref(&PopAnimator(holder.Object(), "show", PopClip("show", "Banner", 0.15f, 1.0f, 0.35f), "Banner"));
}

/// The power bar: bands of the four grades under a needle (the slider's
/// handle). The needle only shows the value; the bar takes no pointer.
engine::Slider& BuildPowerBar(UiBuilder hud, BallPower& power) {
    auto holder = hud.Node("PowerBar").Anchors({0.07f, BOTTOM_STRIP - 0.058f}, {0.93f, BOTTOM_STRIP - 0.012f});
    auto bar = holder.Panel("Bar").Color(palette::Night).Rounded(0.5f);
    bar.GetImage()->RaycastTarget = false;
    auto& slider = bar.Object().AddComponent<engine::Slider>();
    struct BandSpec {
        float From, To;
        Color Colour;
    };
    const BandSpec bands[] = {{0, 12, palette::GradeClumsy},   {12, 31, palette::GradeNotBad}, {31, 45, palette::GradeGood},
                              {45, 55, palette::GradePerfect}, {55, 69, palette::GradeGood},   {69, 89, palette::GradeNotBad},
                              {89, 100, palette::GradeClumsy}};
    auto track = bar.Node("Track").Inset(8);
    for (const auto& b : bands) {
        auto band = track.Panel("Band").Anchors({b.From / 100, 0}, {b.To / 100, 1}).Color(b.Colour);
        band.GetImage()->RaycastTarget = false;
        band.GetImage()->alphaSource = engine::Ref(bar.GetImage());
    }
    // The perfect band's edges, so it reads without its colour too.
    for (float at : {45.0f, 55.0f}) {
        auto tick = track.Panel("Tick").Anchors({at / 100 - 0.003f, -0.25f}, {at / 100 + 0.003f, 1.25f}).Color(palette::Cream);
        tick.GetImage()->RaycastTarget = false;
        tick.GetImage()->alphaSource = engine::Ref(bar.GetImage());
    }
    auto handle = track.Node("Handle").Anchors({0, -0.45f}, {0, 1.45f}).Size({26, 0});
    auto needle = handle.Panel("Needle").Color(palette::Cream).Rounded(0.5f);
    needle.GetImage()->RaycastTarget = false;
    needle.GetImage()->alphaSource = engine::Ref(bar.GetImage());
    auto core = needle.Panel("Core").Inset(7).Color(palette::Night).Rounded(0.5f);
    core.GetImage()->RaycastTarget = false;
    core.GetImage()->alphaSource = engine::Ref(bar.GetImage());
    slider.Handle = engine::Ref(&handle.Rect());

    auto& anim = holder.Object().AddComponent<engine::Animator>();
    auto hidden = HiddenClip("Bar");
    auto show = std::make_shared<engine::AnimationClip>("show");
    show->Add("Bar", P::Active, {{0, 1.0f}}).Add("Bar", P::Alpha, {{0, 0.0f}, {0.15f, 1.0f}});
    auto close = std::make_shared<engine::AnimationClip>("close");
    close->Add("Bar", P::Active, {{0, 1.0f}, {0.25f, 0.0f}}).Add("Bar", P::Alpha, {{0, 1.0f}, {0.25f, 0.0f}});
    anim.AddState("Hidden", hidden).AddState("show", show).AddState("close", close);
    anim.AddTransition({"", "show", {C::Trigger("show")}, false});
    anim.AddTransition({"", "close", {C::Trigger("close")}, false});
    power.PowerBarAnimator = engine::Ref(&anim);
    power.PowerBarSlider = engine::Ref(&slider);
    return slider;
}

void BuildGrade(UiBuilder hud, BallPower& power) {
    auto holder = hud.Node("PowerImageSettings");
    auto picture = holder.Panel("ImagePower").Anchors({0.15f, 0.36f}, {0.85f, 0.44f}).Color({1, 1, 1, 1});
    picture.GetImage()->Sprite = GradeTexture(PowerBarImage::Perfect);
    picture.GetImage()->preserveAspect = 512.0f / 160.0f;
    picture.GetImage()->RaycastTarget = false;
    auto& settings = holder.Object().AddComponent<PowerImageSettings>();
    settings.ClumsyImage = GradeTexture(PowerBarImage::Clumsy);
    settings.NotBadImage = GradeTexture(PowerBarImage::NotBad);
    settings.GoodImage = GradeTexture(PowerBarImage::Good);
    settings.PerfectImage = GradeTexture(PowerBarImage::Perfect);
    settings.ImagePower = engine::Ref(picture.GetImage());
    settings.Animator = engine::Ref(
        &PopAnimator(holder.Object(), "show", PopClip("show", "ImagePower", 0.1f, 0.9f, 0.3f), "ImagePower"));
    power.PowerImageSettings = engine::Ref(&settings);
}

/// Texts are English, each with the key of its translation.
struct ShotTexts {
    std::string Text, TextKey, Hint, HintKey, TvHintKey;
};

UiBuilder ShotButton(UiBuilder parent, const std::string& name, const ShotTexts& texts, Color colour, Color ink,
                     std::function<void()> onClick) {
    auto button = parent.Button(name, "", std::move(onClick));
    button.Fixed(BUTTON_ANCHOR, BUTTON_SIZE).Color(colour).Rounded(0.5f);
    UiBuilder label(*button.Object().Find("Text"));
    label.GetLabel()->text = texts.Text;
    Font(label, 0.03f, ink);
    Translate(label, texts.TextKey);
    if (!texts.Hint.empty()) {
        // Over the button, in the gap above it, while the button is up.
        auto h = button.Text("Hint", texts.Hint);
        h.Anchors({-0.35f, 1.12f}, {1.35f, 1.62f});
        Font(h, 0.019f, palette::Cream.WithAlpha(0.8f));
        Translate(h, texts.HintKey);
        // A television has no touch: the hint names its keys, large enough
        // to read across a room.
        auto* translated = h.Object().GetComponent<TranslatedText>();
        translated->TelevisionKey = texts.TvHintKey;
        translated->TelevisionLineHeight = 0.03f;
    }
    button.Object().SetActive(false);
    return button;
}

} // namespace

void BuildHud(engine::Scene& scene, Parts& parts) {
    BallPower& power = *parts.Power;
    StageSettings& stage = *parts.Stage;

    auto& root = scene.CreateObject("GameScreen");
    root.AddComponent<engine::Canvas>();
    auto ui = engine::ui::Build(root);

    // The hit flash, over the table and under everything else.
    auto flash = ui.Panel("HitEffect").Color({1, 1, 1, 0});
    flash.GetImage()->Sprite = FlashTexture();
    flash.GetImage()->RaycastTarget = false;
    auto& hit = flash.Object().AddComponent<HitEffect>();
    hit.imageHit = engine::Ref(flash.GetImage());
    parts.Flash = &hit;

    // Where the aimed ball would touch first. The shot moves it by its
    // anchors (fractions of the screen), so it has no RectTransform.
    auto& markerObject = root.CreateChild("Marker");
    auto& marker = markerObject.AddComponent<engine::Image>();
    marker.color = palette::Gold;
    marker.Sprite = RingTexture();
    marker.RaycastTarget = false;
    marker.preserveAspect = 1;
    constexpr Vec2 half{BALL_ON_SCREEN * 0.6f / 1080, BALL_ON_SCREEN * 0.6f / 1920};
    marker.anchorMin = Vec2(0.5f) - half;
    marker.anchorMax = Vec2(0.5f) + half;
    markerObject.SetActive(false);
    power.ObjectLine.BallObject = engine::Ref(&markerObject);

    auto hud = ui.Node("MainGameUI");
    parts.Hud = &hud.Object();
    BuildScoreStrip(hud, stage);
    BuildTurnBanner(hud, stage);
    BuildGrade(hud, power);

    auto controls = hud.Node("ShotControls");
    BuildPowerBar(controls, power);
    engine::Ref<BallPower> shot(&power);
    auto position = ShotButton(controls, "SetPositionButton",
                               {"SET POSITION", "Table/SetPosition", "Drag the ball along the line", "Table/HintPosition",
                                "Table/TV/HintPosition"},
                               palette::Sky, palette::Night,
                               [shot] { if (auto* p = shot.Get()) p->FinishSetPositionBall(); });
    auto direction = ShotButton(controls, "SetDirectionButton",
                                {"SET AIM", "Table/SetAim", "Drag anywhere to turn the aim", "Table/HintAim", "Table/TV/HintAim"},
                                palette::Gold, palette::Night,
                                [shot] { if (auto* p = shot.Get()) p->FinishSetDirectionBall(); });
    auto launch = ShotButton(controls, "TriggerLaunch", {"LAUNCH!", "Table/Launch", "", "", ""}, palette::Ball,
                             palette::Cream, [shot] { if (auto* p = shot.Get()) p->ShootMainBall(); });
    power.ButtonMainGame.SetPositionButton = engine::Ref(&position.Object());
    power.ButtonMainGame.SetDirectionButton = engine::Ref(&direction.Object());
    power.ButtonMainGame.TriggerLaunch = engine::Ref(&launch.Object());

    // Remote and keyboard: arrows steer (every frame while held), confirm
    // presses the step's button, or stops the power bar.
    auto& tv = controls.Node("TVController").Object();
    auto& keys = tv.AddComponent<JoystickHoldTrigger>();
    keys.TableKeys = true;
    // Seen from above with +z up the screen, world +x lies on the screen's
    // left; the game's Left step moves toward -x, so the left arrow asks for
    // its Right step (2) and the right arrow for its Left step (1): the ball
    // and the aim then go the way the arrow points.
    keys.LeftEvent.AddListener([shot] { if (auto* p = shot.Get()) p->SetController(2); });
    keys.RightEvent.AddListener([shot] { if (auto* p = shot.Get()) p->SetController(1); });
    keys.CenterEvent.AddListener([shot] {
        auto* p = shot.Get();
        if (!p || PopupBlocksInput()) return;
        if (auto* b = p->ButtonMainGame.SetPositionButton.Get(); b && b->ActiveInHierarchy()) p->FinishSetPositionBall();
        else if (auto* d = p->ButtonMainGame.SetDirectionButton.Get(); d && d->ActiveInHierarchy())
            p->FinishSetDirectionBall();
        else p->SetController(0);
    });
    power.TVController = engine::Ref(&tv);

    parts.Canvas = &root;
}

} // namespace tambrell::content::table

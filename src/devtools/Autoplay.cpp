#include "devtools/Autoplay.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "core/Manager.h"
#include "engine/ui/Button.h"
#include "gameplay/StageSettings.h"
#include "meta/BonusPrizeBox.h"
#include "meta/BonusPrizeSettings.h"
#include "meta/PopupGameOver.h"
#include "meta/SimulatedAdPanel.h"
#include "popups/PopupBase.h"
#include "popups/PopupConsent.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "popups/PopupNotification.h"
#include "popups/PopupRate.h"
#include "screens/GameScreen.h"
#include "tutorial/TutorialUI.h"
#include "ui/DragSnapper.h"
#include "ui/PopupGate.h"

#include <algorithm>
#include <cmath>

namespace tambrell {
namespace {

/// Frames a finger takes over a drag (a quarter second at 60 frames/s).
constexpr int DRAG_FRAMES = 15;
/// Radius (world units) of the circle round the ball the aiming finger
/// moves on.
constexpr float AIM_RADIUS = 7;
/// An aim this close (degrees) to the wanted bearing is good enough.
constexpr float AIM_TOLERANCE = 0.6f;
constexpr int AIM_TRIES = 4;
/// A press goes down the frame after the decision and up the frame after
/// that; the button acts on the release, two frames after the decision.
constexpr float PRESS_LEAD_FRAMES = 2;
/// Real seconds the bot looks at a popup before it answers, as a player
/// reads before pressing.
constexpr double CONSENT_PAUSE_SECONDS = 1.5;
constexpr double POPUP_PAUSE_SECONDS = 0.6;

bool Shown(const engine::Ref<engine::SceneObject>& o) { return o && o->ActiveInHierarchy(); }

float Wrap180(float degrees) { return std::remainder(degrees, 360.0f); }

bool IsOrUnder(const engine::SceneObject* hit, const engine::SceneObject& target) {
    for (auto* o = hit; o; o = o->Parent())
        if (o == &target) return true;
    return false;
}

int TierValue(BouncyBallSkin tier) { return static_cast<int>(tier); }

} // namespace

// --- decisions -------------------------------------------------------------------------

float Autoplay::AimSpread(float skill) {
    float s = std::clamp(skill, 0.0f, 1.0f);
    return 0.5f + 14.5f * (1 - s);
}

float Autoplay::PowerSpread(float skill) {
    // Skill 1 keeps well inside the perfect band (45, 55); skill 0 may stop
    // anywhere on the bar.
    float s = std::clamp(skill, 0.0f, 1.0f);
    return 2.5f + 47.5f * (1 - s) * (1 - s * 0.5f);
}

float Autoplay::ChoosePowerTarget(float skill, engine::Random& random) {
    float spread = PowerSpread(skill);
    return std::clamp(50 + random.Range(-spread, spread), 0.5f, 99.5f);
}

float Autoplay::ChooseAimError(float skill, engine::Random& random) {
    float spread = AimSpread(skill);
    return random.Range(-spread, spread);
}

bool Autoplay::PressNow(float previous, float now, float target, float dt, float leadSeconds) {
    if (previous < 0 || dt <= 0) return false;
    float velocity = (now - previous) / dt;
    // The bar stops at its ends (and turns there).
    float predictedNow = std::clamp(now + velocity * leadSeconds, 0.0f, 100.0f);
    float predictedBefore = std::clamp(previous + velocity * leadSeconds, 0.0f, 100.0f);
    return (predictedBefore - target) * (predictedNow - target) <= 0 && predictedBefore != predictedNow;
}

float Autoplay::Bearing(engine::Vec3 from, engine::Vec3 to) {
    return glm::degrees(std::atan2(to.x - from.x, to.z - from.z));
}

BouncyBallsSettings* Autoplay::PickTarget(const std::vector<BouncyBallsSettings*>& balls, engine::Vec3 from) {
    BouncyBallsSettings* best = nullptr;
    float bestDistance = 0;
    for (auto* b : balls) {
        if (!b || !b->Owner().ActiveInHierarchy()) continue;
        float d = glm::length(b->GetTransform().Position() - from);
        if (!best || TierValue(b->RateBall) > TierValue(best->RateBall) ||
            (b->RateBall == best->RateBall && d < bestDistance)) {
            best = b;
            bestDistance = d;
        }
    }
    return best;
}

// --- the bot -------------------------------------------------------------------------------

Autoplay* Autoplay::Attach(engine::Engine& engine, float skill) {
    if (engine.FindComponent<Autoplay>(true)) return nullptr;
    if (!engine.FindComponent<BallPower>(true) || !engine.ActiveScene()) return nullptr;
    auto& o = engine.ActiveScene()->CreateObject("Autoplay");
    auto& bot = o.AddComponent<Autoplay>();
    bot.Skill = std::clamp(skill, 0.0f, 1.0f);
    engine::Log::Info("[AUTOPLAY] playing at skill {:.2f}", bot.Skill);
    return &bot;
}

bool Autoplay::PopupBusy() const { return PopupBlocksInput(); }

void Autoplay::OnUpdate() {
    // The simulated advertisement covers everything: it is watched to its
    // end, then closed.
    auto* manager = Manager::GetInstance();
    if (auto* ad = manager && manager->Popup ? manager->Popup->AdPanel() : nullptr; ad && ad->IsOpen()) {
        ++_popupWaitFrames;
        if (_answering) {
            if (!RunGesture()) _answering = false;
            return;
        }
        Abort();
        if (auto* close = ad->CloseButton.Get(); close && close->Owner().ActiveInHierarchy() && close->Interactable())
            Answer(close->Owner(), "closes the simulated advertisement", POPUP_PAUSE_SECONDS);
        return;
    }
    if (PopupBusy()) {
        ++_popupWaitFrames;
        if (_answering) {
            if (!RunGesture()) _answering = false;
            return;
        }
        Abort();
        AnswerPopup();
        return;
    }
    _answering = false;
    _consentSeen = -1;
    if (RunGesture()) return;

    if (!_screen) _screen = engine::Ref<GameScreen>(GameScreen::Current());
    auto* screen = _screen.Get();
    // The first start's cards: swiped to the last one, then closed.
    if (screen && screen->IsInitialize() && screen->TutorialUI && screen->TutorialUI->ActiveInHierarchy()) {
        PassTutorial(*screen->TutorialUI);
        return;
    }
    // From the menu, the bot presses Play as a player would.
    if (screen && screen->IsInitialize() && screen->MenuUI && screen->MenuUI->ActiveInHierarchy()) {
        auto* play = screen->MainMenuSelector ? screen->MainMenuSelector->Find("PlayButton") : nullptr;
        if (play && QueueClick(*play)) engine::Log::Info("[AUTOPLAY] presses Play");
        return;
    }
    if (!_power) _power = engine::Ref<BallPower>(screen ? screen->BallPower.Get() : GetEngine().FindComponent<BallPower>());
    auto* power = _power.Get();
    if (!power) return;
    auto& buttons = power->ButtonMainGame;
    auto shown = [](const engine::Ref<engine::SceneObject>& o) { return o && o->ActiveInHierarchy(); };
    if (shown(buttons.TriggerLaunch) && power->_readySetPower) Time(*power);
    else if (shown(buttons.SetDirectionButton)) Aim(*power);
    else if (shown(buttons.SetPositionButton)) Place(*power);
    else {
        _phase = Phase::Idle;
        _lastPower = -1;
    }
}

void Autoplay::AnswerPopup() {
    auto stack = PopupBase::PopupStack();
    if (stack.empty() || PopupBase::AlredyTriggerClose()) return;
    PopupBase* top = stack.back();
    if (auto* consent = dynamic_cast<PopupConsent*>(top)) {
        if (auto* no = consent->Owner().Find("Content/NoButton"))
            Answer(*no, "answers the data-consent question: no", CONSENT_PAUSE_SECONDS);
        return;
    }
    if (auto* over = dynamic_cast<PopupGameOver*>(top)) {
        // The offer (a revive, or double dollars) is always taken; once the
        // stage is settled, the next stage after a win, the same after a loss.
        if (over->IsCountingDown() && Shown(over->ReviveDoubleButton))
            Answer(*over->ReviveDoubleButton, over->IsWin() ? "takes double dollars" : "takes the revive",
                   POPUP_PAUSE_SECONDS);
        else if (over->IsSettled() && over->IsWin() && Shown(over->NextButton))
            Answer(*over->NextButton, "presses Next", POPUP_PAUSE_SECONDS);
        else if (over->IsSettled() && !over->IsWin() && Shown(over->RetryButton))
            Answer(*over->RetryButton, "presses Retry", POPUP_PAUSE_SECONDS);
        return;
    }
    if (auto* bonus = dynamic_cast<BonusPrizeSettings*>(top)) {
        for (auto& box : bonus->BonusPrizeBox) {
            if (bonus->Opened() >= bonus->MaxCount()) break;
            auto* button = box ? box->Button.Get() : nullptr;
            if (button && button->Interactable() && !box->GetIsUnlock() && button->Owner().ActiveInHierarchy()) {
                Answer(box->Owner(), "opens a bonus box", POPUP_PAUSE_SECONDS);
                return;
            }
        }
        if (Shown(bonus->AdsFitur)) Answer(*bonus->AdsFitur, "watches for three more boxes", POPUP_PAUSE_SECONDS);
        else if (Shown(bonus->MainMenu)) Answer(*bonus->MainMenu, "leaves the bonus game", POPUP_PAUSE_SECONDS);
        return;
    }
    // Notices and the rate invitation: their close (later) button.
    if (dynamic_cast<PopupInfo*>(top) || dynamic_cast<PopupNotification*>(top) || dynamic_cast<PopupRate*>(top)) {
        if (auto* close = top->CloseButton.Get(); close && close->Owner().ActiveInHierarchy())
            Answer(close->Owner(), "closes " + top->Owner().Name(), POPUP_PAUSE_SECONDS);
    }
    // Any other popup is waited out.
}

void Autoplay::Answer(engine::SceneObject& target, const std::string& what, double pause) {
    double now = GetEngine().GetTime().UnscaledTime();
    if (_consentSeen < 0 || _answerTarget != &target) {
        _consentSeen = now;
        _answerTarget = &target;
    }
    if (now - _consentSeen < pause) return;
    _consentSeen = -1;
    _answerTarget = nullptr;
    _queue.clear();
    _next = 0;
    if (QueueClick(target)) {
        engine::Log::Info("[AUTOPLAY] {}", what);
        _answering = true;
    }
}

bool Autoplay::RunGesture() {
    if (_next >= _queue.size()) {
        _queue.clear();
        _next = 0;
        return false;
    }
    auto& input = GetEngine().GetInput();
    const Gesture g = _queue[_next++];
    switch (g.Kind) {
    case Step::Down: input.PointerDown(g.Point); _pointerDown = true; break;
    case Step::Move: input.PointerMove(g.Point); break;
    case Step::Up: input.PointerUp(g.Point); _pointerDown = false; break;
    case Step::Wait: break;
    }
    _lastPoint = g.Point;
    return true;
}

void Autoplay::Abort() {
    _queue.clear();
    _next = 0;
    if (_pointerDown) {
        GetEngine().GetInput().PointerUp(_lastPoint);
        _pointerDown = false;
    }
}

void Autoplay::PassTutorial(engine::SceneObject& panel) {
    auto* cards = panel.GetComponent<TutorialUI>();
    if (!cards || (cards->Snapper && cards->Snapper->IsSnapping())) return;
    if (cards->Index() + 1 >= cards->CardCount()) {
        if (auto* close = panel.Find("Trigger/CloseButton"); close && QueueClick(*close))
            engine::Log::Info("[AUTOPLAY] closes the tutorial");
        return;
    }
    auto* view = cards->Snapper ? cards->Snapper->scrollView.Get() : nullptr;
    auto* rect = view ? view->Owner().GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) return;
    // A swipe from right to left over the cards; the next waits for its snap.
    engine::Rect r = rect->ScreenRect();
    float y = r.y + r.height / 2;
    _queue.push_back({Step::Down, {r.x + r.width * 0.75f, y}});
    for (int i = 1; i <= SWIPE_FRAMES; ++i)
        _queue.push_back({Step::Move, {r.x + r.width * (0.75f - 0.5f * static_cast<float>(i) / SWIPE_FRAMES), y}});
    _queue.push_back({Step::Up, {r.x + r.width * 0.25f, y}});
    engine::Log::Info("[AUTOPLAY] swipes to tutorial card {}", cards->Index() + 2);
}

bool Autoplay::QueueClick(engine::SceneObject& target) {
    engine::Rect r;
    if (auto* rect = target.GetComponent<engine::RectTransform>()) r = rect->ScreenRect();
    else if (auto* image = target.GetComponent<engine::Image>())
        r = image->PixelRect(static_cast<float>(GetEngine().ScreenWidth()), static_cast<float>(GetEngine().ScreenHeight()));
    else return false;
    engine::Vec2 p = r.Center();
    auto* hit = engine::EventSystem::For(GetEngine()).HitTest(p);
    if (!IsOrUnder(hit, target)) return false;
    _queue.push_back({Step::Down, p});
    _queue.push_back({Step::Up, p});
    return true;
}

engine::Vec2 Autoplay::ScreenOf(engine::Vec3 world) const {
    auto* camera = engine::Camera::Main();
    if (!camera) return {0, 0};
    engine::Vec3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

float Autoplay::AimYaw(BallPower& power) const {
    if (!power.Aim || !power.MainBallObject) return 0;
    return Bearing(power.MainBallObject->GetTransform().Position(), power.Aim->GetTransform().Position());
}

void Autoplay::Place(BallPower& power) {
    if (_phase == Phase::Placed) {
        if (auto* button = power.ButtonMainGame.SetPositionButton.Get()) QueueClick(*button);
        return;
    }
    auto* stage = power.StageSettings.Get();
    if (!stage || !power.MainBallObject) return;
    std::vector<BouncyBallsSettings*> balls;
    for (auto& b : stage->OnlyBouncyBall()) balls.push_back(b.Get());
    engine::Vec3 ball = power.MainBallObject->GetTransform().Position();
    auto* target = PickTarget(balls, ball);
    // Line up under the chosen ball, part of the way: a straight shot at it.
    float x = target ? target->GetTransform().Position().x * 0.6f : 0;
    x = std::clamp(x + GetEngine().GetRandom().Range(-2.0f, 2.0f) * (1 - Skill), -BallPower::POSITION_LIMIT + 1,
                   BallPower::POSITION_LIMIT - 1);
    engine::Vec2 from = ScreenOf(ball), to = ScreenOf({x, ball.y, ball.z});
    _queue.push_back({Step::Down, from});
    for (int i = 1; i <= DRAG_FRAMES; ++i)
        _queue.push_back({Step::Move, from + (to - from) * (static_cast<float>(i) / DRAG_FRAMES)});
    _queue.push_back({Step::Up, to});
    _phase = Phase::Placed;
}

void Autoplay::Aim(BallPower& power) {
    if (!power.MainBallObject) return;
    engine::Vec3 ball = power.MainBallObject->GetTransform().Position();
    if (_phase != Phase::Aimed) {
        auto* stage = power.StageSettings.Get();
        std::vector<BouncyBallsSettings*> balls;
        if (stage)
            for (auto& b : stage->OnlyBouncyBall()) balls.push_back(b.Get());
        auto* target = PickTarget(balls, ball);
        float wanted = target ? Bearing(ball, target->GetTransform().Position()) : 0;
        _aimError = ChooseAimError(Skill, GetEngine().GetRandom());
        _aimTarget = Wrap180(wanted + _aimError);
        _targetName = target ? target->Owner().Name() + " (" + std::string(Enum::Name(target->RateBall)) + ")" : "none";
        _aimTries = 0;
        _phase = Phase::Aimed;
    }
    float now = AimYaw(power);
    float turn = Wrap180(_aimTarget - now);
    if (std::abs(turn) <= AIM_TOLERANCE || _aimTries >= AIM_TRIES) {
        if (auto* button = power.ButtonMainGame.SetDirectionButton.Get(); button && QueueClick(*button)) {
            _powerTarget = ChoosePowerTarget(Skill, GetEngine().GetRandom());
            _lastPower = -1;
            _phase = Phase::Timing;
        }
        return;
    }
    // A finger on a circle round the ball, from the aim's bearing round by
    // the turn wanted: the aim follows the finger's bearing.
    ++_aimTries;
    auto at = [&](float bearing) {
        float r = glm::radians(bearing);
        return ScreenOf({ball.x + AIM_RADIUS * std::sin(r), ball.y, ball.z + AIM_RADIUS * std::cos(r)});
    };
    _queue.push_back({Step::Down, at(now)});
    _queue.push_back({Step::Move, at(now)});
    for (int i = 1; i <= DRAG_FRAMES; ++i)
        _queue.push_back({Step::Move, at(now + turn * static_cast<float>(i) / DRAG_FRAMES)});
    _queue.push_back({Step::Move, at(now + turn)});
    _queue.push_back({Step::Up, at(now + turn)});
    _queue.push_back({Step::Wait, at(now + turn)});
}

void Autoplay::Time(BallPower& power) {
    auto* slider = power.PowerBarSlider.Get();
    if (!slider) return;
    if (_phase != Phase::Timing) {
        _powerTarget = ChoosePowerTarget(Skill, GetEngine().GetRandom());
        _lastPower = -1;
        _phase = Phase::Timing;
    }
    float value = slider->Value() * 100;
    float dt = static_cast<float>(GetEngine().GetTime().DeltaTime());
    bool press = PressNow(_lastPower, value, _powerTarget, dt, PRESS_LEAD_FRAMES * dt);
    _lastPower = value;
    if (!press) return;
    auto* button = power.ButtonMainGame.TriggerLaunch.Get();
    if (!button || !QueueClick(*button)) return;
    ++_shots;
    engine::Log::Debug("[AUTOPLAY] shot {}: target {}, aim {:.1f} deg (error {:+.1f}), power aimed {:.1f}, bar at {:.1f}",
                       _shots, _targetName, _aimTarget, _aimError, _powerTarget, value);
    _phase = Phase::Idle;
}

} // namespace tambrell

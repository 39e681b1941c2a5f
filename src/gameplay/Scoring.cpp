#include "gameplay/Scoring.h"

#include "core/AudioManager.h"
#include "data/DataStatic.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/StageSettings.h"
#include "gameplay/TableHost.h"

#include <algorithm>
#include <string>

namespace tambrell {
namespace {

// Score table rows, five values each.
constexpr int ROW_BALL = 0;
constexpr int ROW_WALL = 5;
constexpr int ROW_SPINNER = 10;
constexpr int ROW_FIRE = 15;
constexpr int ROW_ICE = 20;

// The fire ball's blast: every ball near the burning ball that is not held
// by a launcher is pushed away from the hit.
constexpr float BLAST_GATHER_RADIUS = 5;
constexpr float BLAST_FORCE = 50;
constexpr float BLAST_RADIUS = 20;
constexpr float BLAST_UPWARDS = 1;

bool IsTier(BouncyBallSkin skin) {
    int t = static_cast<int>(skin);
    return t >= 0 && t <= 4;
}

void PlaySound(Enum::Sound sound) {
    // Looked up rather than asked of the service registry, which would make
    // the registry on the spot in a scene (a test table) that has none.
    if (auto* audio = AudioManager::Existing()) audio->PlayOneShot(sound);
}

/// Puts a label at a screen point (pixels, origin lower left): its anchors
/// meet at that point of its parent's rectangle.
void PlaceLabel(engine::SceneObject& label, engine::Vec2 screen) {
    auto* rect = label.GetComponent<engine::RectTransform>();
    if (!rect) {
        label.GetTransform().LocalPosition = {screen.x, screen.y, 0};
        return;
    }
    engine::Rect parent{0, 0, static_cast<float>(label.GetEngine().ScreenWidth()),
                        static_cast<float>(label.GetEngine().ScreenHeight())};
    if (auto* p = label.Parent())
        if (auto* parentRect = p->GetComponent<engine::RectTransform>()) parent = parentRect->ScreenRect();
    if (parent.width <= 0 || parent.height <= 0) return;
    engine::Vec2 anchor{(screen.x - parent.x) / parent.width, (screen.y - parent.y) / parent.height};
    rect->AnchorMin = rect->AnchorMax = anchor;
    rect->AnchoredPosition = {0, 0};
}

} // namespace

// ---------------------------------------------------------------------------
// ScoreList

void ScoreList::init() {
    const auto* data = DataStatic::GetInstance();
    const StaticScore* table = data ? data->StaticScoreTable() : nullptr;
    if (!table) {
        engine::Log::Warning("score list: the score table is not loaded; every contact scores 0");
        return;
    }
    for (const auto& row : table->dataArray) {
        Score.push_back(row.Metal);
        Score.push_back(row.Bronze);
        Score.push_back(row.Silver);
        Score.push_back(row.Gold);
        Score.push_back(row.Diamond);
    }
}

int ScoreList::GetScoreList(int position) const {
    if (position < 0 || position >= static_cast<int>(Score.size())) return 0;
    int v = Score[static_cast<std::size_t>(position)];
    // Each wrap raises the value by 12 %, the raise truncated: small values
    // (below 9) never grow.
    for (int i = 0; i < CheckAfter100lvl; ++i) v = v + static_cast<int>(static_cast<float>(v) * 0.12f);
    return v;
}

// ---------------------------------------------------------------------------
// ScoreDetection

int ScoreDetection::GetScore(int position) {
    auto* list = Owner().GetComponentInParent<ScoreList>();
    if (!list) {
        engine::Log::Warning("score label '{}' is not under a score list; it scores 0", Owner().Path());
        return 0;
    }
    return list->GetScoreList(position);
}

void ScoreDetection::SetScoreText(int text) {
    if (auto* label = ScoreText.Get()) label->text = "+" + std::to_string(text);
}

int ScoreDetection::CollisionScoreBall(BouncyBallSkin skin) {
    if (!IsTier(skin)) return 0;
    int points = GetScore(ROW_BALL + static_cast<int>(skin));
    SetScoreText(points);
    return points;
}

int ScoreDetection::CollisionScoreWall(BouncyBallSkin skin) {
    if (!IsTier(skin)) return 0;
    int points = GetScore(ROW_WALL + static_cast<int>(skin));
    SetScoreText(points);
    return points;
}

int ScoreDetection::LauncherScore(BouncyBallSkin BallSkin, LauncherSkin LauncherSkin) {
    int base;
    switch (LauncherSkin) {
    case LauncherSkin::Spinner: base = ROW_SPINNER; break;
    case LauncherSkin::Fire: base = ROW_FIRE; break;
    case LauncherSkin::Ice: base = ROW_ICE; break;
    default: return 0;
    }
    if (!IsTier(BallSkin)) return 0;
    int points = GetScore(base + static_cast<int>(BallSkin));
    SetScoreText(points);
    return points;
}

void ScoreDetection::ReturnScore() {
    Owner().SetActive(false);
    if (auto* host = TableHost::Current()) {
        host->ReturnObjectScore(this);
        return;
    }
    if (auto* pool = Owner().GetComponentInParent<ScoreObjectPooler>()) pool->ReturnObject(this);
}

void ScoreDetection::ReturnAtEndOf(engine::Animator& animator, const std::string& state) {
    engine::Ref<ScoreDetection> self(this);
    engine::Ref<engine::Animator> anim(&animator);
    animator.OnClipEnd(state, [self, anim, state] {
        if (auto* s = self.Get()) s->ReturnScore();
        if (auto* a = anim.Get()) a->Play(state);
    });
}

// ---------------------------------------------------------------------------
// ScoreCollision

BouncyBallsSettings* ScoreCollision::Ball() {
    if (auto* ball = BouncyBallsSettings.Get()) return ball;
    if (auto* own = Owner().GetComponent<tambrell::BouncyBallsSettings>()) {
        BouncyBallsSettings = engine::Ref<tambrell::BouncyBallsSettings>(own);
        return own;
    }
    WarnOnce(WARN_NO_BALL, "has no ball settings; its contacts score nothing");
    return nullptr;
}

void ScoreCollision::WarnOnce(unsigned bit, const char* what) {
    if (_warned & bit) return;
    _warned |= bit;
    engine::Log::Warning("score collision on '{}' {}", Owner().Path(), what);
}

ScoreDetection* ScoreCollision::TakeLabel() {
    auto* pool = ScoreObjectPooler.Get();
    if (!pool) {
        WarnOnce(WARN_NO_LABELS, "has no score label pool; its contacts score nothing");
        return nullptr;
    }
    ScoreDetection* label = pool->GetObject();
    if (auto* camera = engine::Camera::Main()) {
        engine::Vec3 screen = camera->WorldToScreenPoint(GetTransform().Position());
        PlaceLabel(label->Owner(), {screen.x, screen.y});
    }
    return label;
}

void ScoreCollision::AddPoints(int points) {
    if (auto* stage = StageSettings.Get()) stage->AddScore(points);
    else WarnOnce(WARN_NO_STAGE, "has no stage rules; its points are not added");
}

void ScoreCollision::Blast() {
    // Left open by the game's design; decided here: the blast pushes every
    // other ball within 5 units that is not held by a launcher (a held ball
    // stays put for its throw).
    engine::Vec3 centre = GetTransform().Position();
    auto colliders = engine::PhysicsWorld::Of(GetEngine()).OverlapSphere(centre, BLAST_GATHER_RADIUS);
    std::vector<engine::Rigidbody*> pushed;
    for (engine::Collider* c : colliders) {
        engine::Rigidbody* body = c->AttachedRigidbody();
        if (!body || &c->Owner() == &Owner()) continue;
        auto* check = c->Owner().GetComponent<BallCheckOnLauncher>();
        if (!check || check->GetCheckLauncher()) continue;
        if (std::find(pushed.begin(), pushed.end(), body) != pushed.end()) continue;
        pushed.push_back(body);
        body->AddExplosionForce(BLAST_FORCE, centre, BLAST_RADIUS, BLAST_UPWARDS,
                                engine::Rigidbody::ForceMode::Impulse);
    }
}

void ScoreCollision::WallHit() {
    auto* ball = Ball();
    if (!ball) return;
    if (ScoreDetection* label = TakeLabel()) {
        AddPoints(label->CollisionScoreWall(ball->RateBall));
        label->Owner().SetActive(true);
    }
    // A burning ball makes no spark on a wall and keeps burning.
    if (ball->BallEffectSettings != tambrell::BallEffectSettings::Fire)
        if (auto* sparks = SparkSystem.Get()) sparks->SetSpark(GetTransform().Position(), ball->BallEffectSettings);
    _totalCollision += 1;
    if (auto* host = TableHost::Current()) host->SetHitEfffect();
    PlaySound(Enum::Sound::BounceBall);
}

void ScoreCollision::BallHit() {
    auto* ball = Ball();
    if (!ball) return;
    if (ScoreDetection* label = TakeLabel()) {
        AddPoints(label->CollisionScoreBall(ball->RateBall));
        label->Owner().SetActive(true);
    }
    if (auto* sparks = SparkSystem.Get()) sparks->SetSpark(GetTransform().Position(), ball->BallEffectSettings);
    if (ball->BallEffectSettings == tambrell::BallEffectSettings::Fire) {
        Blast();
        PlaySound(Enum::Sound::Explosion);
        ball->SetBallToDefault();
        ball->SetMainBallTrail();
        // The fire launcher's points are paid now, by this ball's tier.
        if (auto* host = TableHost::Current()) host->AddScoreFromLauncher(ball->RateBall, LauncherSkin::Fire);
    } else {
        PlaySound(Enum::Sound::BounceBall);
    }
    _totalCollision += 1;
    if (auto* host = TableHost::Current()) host->SetHitEfffect();
}

void ScoreCollision::SetScoreCollisionLauncher() { WallHit(); }

void ScoreCollision::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.Other) return;
    const std::string& tag = collision.Other->Tag;
    if (tag == "Ball" || tag == "MainBall") BallHit();
    else if (tag == "Wall") WallHit();
    // Anything else scores nothing; a launcher's body handles its own contacts.
}

} // namespace tambrell

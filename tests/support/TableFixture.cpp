/*
 * Builds a complete playable table in code inside a private engine, and gives tests the means to
 * run time forward and point at it. The constructor prepares a temporary data folder, the engine,
 * the static tables and a player record, in that order, before BuildTable creates the objects and
 * links their components. With a screen it then waits for sign-in and starts play; without one it
 * runs a single frame. Tests go on through RunFrames, RunSeconds, RunUntil and the pointer
 * methods. The public pointers to parts of the table refer to objects the engine owns, so they are
 * good only while the fixture lives.
 */
#include "TableFixture.h"

#include "core/Const.h"
#include "core/Manager.h"
#include "core/Singleton.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/CameraFeedback.h"
#include "gameplay/Launchers.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

#include <glm/gtc/quaternion.hpp>

#include <stdexcept>
#include <string>

namespace tambrell::test {
namespace {

using engine::Vec3;

// Positions of the walls' inner faces, which bound the playing area: 33 units wide (-16.5 to 16.5)
// and 53 long (-15 to 38). BuildTable moves each wall's centre outwards by half its thickness of 1
// to put the face there.
constexpr float WALL_INNER_X = 16.5f;
constexpr float WALL_NEAR_Z = -15;
constexpr float WALL_FAR_Z = 38;

// Wraps a build function as an asset made in memory, with no file behind it. The function is
// stored and runs later, so it must capture by value whatever would be gone by then.
std::shared_ptr<engine::PrefabAsset> Prefab(const char* key, std::function<void(engine::SceneObject&)> build) {
    auto prefab = std::make_shared<engine::PrefabAsset>();
    prefab->Key = key;
    prefab->Type = "prefab";
    prefab->Build = std::move(build);
    return prefab;
}

// Each effect gets its own child object, and PlayOnEnable is off so that it stays still until
// something plays it.
engine::ParticleSystem& Particles(engine::SceneObject& parent, const char* name) {
    auto& p = parent.CreateChild(name).AddComponent<engine::ParticleSystem>();
    p.PlayOnEnable = false;
    return p;
}

engine::SceneObject& StaticBox(engine::Engine& engine, const char* name, Vec3 centre, Vec3 size, const char* tag) {
    auto& o = engine.CreateObject(name);
    o.GetTransform().LocalPosition = centre;
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize(size);
    box.Tag = tag;
    engine::PhysicsMaterial bouncy;
    bouncy.Bounciness = 1;
    bouncy.DynamicFriction = bouncy.StaticFriction = 0;
    bouncy.BounceCombine = engine::PhysicsMaterial::Combine::Maximum;
    // Only walls get the bouncy material; the floor keeps the collider's default. With Maximum the
    // higher bounciness of a contact counts, so a ball of 0.9 against a wall of 1 rebounds with 1.
    if (std::string(tag) == "Wall") box.SetMaterial(bouncy);
    return o;
}

} // namespace

TableFixture::TableFixture(TableOptions options) {
    // Comes before any GetInstance call below, so that this run does not pick up singletons from
    // the test before it.
    SingletonBase::ResetForNewRun();
    // This is a global that outlives the fixture, so the old value is kept here and put back in
    // the destructor.
    _savedSecret = Const::GAME_SECRET;
    Const::GAME_SECRET = "0123456789abcdefghijklmnopqrstuv";
    std::string tmpl = (std::filesystem::temp_directory_path() / "tambrell-table-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, which is why it gets the string's own
    // writable buffer and the folder name is copied only afterwards. Each fixture thus has a
    // folder of its own, and saved data cannot leak between tests.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("table fixture: no temporary data folder");
    _dataDir = tmpl;

    engine::EngineConfig config;
    config.AssetRoot = std::string(TAMBRELL_SOURCE_DIR) + "/assets";
    config.Seed = options.Seed;
    _engine = std::make_unique<engine::Engine>(config);
    auto& platform = _engine->GetPlatform();
    platform.Storage = std::make_shared<engine::SettingsStore>(_dataDir);
    platform.Storage->Open();
    platform.DataDir = _dataDir;
    _games = std::make_shared<engine::ScriptedGameServices>();
    platform.Games = _games;
    // The scene's build function is empty; BuildTable adds the contents once the tables and the
    // player exist.
    _engine->RegisterScene(0, {"Table", [](engine::Scene&) {}, {}});
    _engine->LoadScene(0);

    Manager::GetInstance();
    auto tables = DataStatic::GetInstance()->InitializeAsync();
    // Loading is asynchronous and moves on as frames run, so waiting means running frames. The
    // limit of 600 turns a load that never ends into an exception instead of a hung test.
    for (int i = 0; i < 600 && !tables.IsDone(); ++i) _engine->RunFrame();
    if (!tables.IsDone() || !tables.Result()) throw std::runtime_error("table fixture: the static tables did not load");
    DataSelf::GetInstance()->CreateUser("table@example.com");

    // Every object and every link between components is made inside this pair of calls, and no
    // frame runs until both are done.
    _engine->BeginBuild();
    BuildTable(options);
    _engine->EndBuild();

    if (options.WithScreen) {
        // Screen is set by BuildTable only when a screen was asked for. The 30 seconds are counted
        // on the unscaled clock, so a paused game clock cannot stretch the wait.
        bool signedIn = RunUntil([this] { return Screen && Screen->IsInitialize(); }, 30);
        if (!signedIn) throw std::runtime_error("table fixture: the game screen did not finish signing in");
        // The table waits in menu mode after sign-in; the fixture's tests play.
        Screen->Play();
    } else {
        RunFrames(1);
    }
    // Sign-in turns diagnostics off for a player's run; tests read info lines.
    engine::Log::SetDiagnosticsEnabled(true);
}

TableFixture::~TableFixture() {
    // The engine goes first, because its settings store was opened on the folder that is removed
    // below.
    _engine->Shutdown();
    _engine.reset();
    Const::GAME_SECRET = _savedSecret;
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(_dataDir, ec);
    engine::Log::SetDiagnosticsEnabled(true);
}

// Throws instead of returning null, so a test without a player record stops with a clear message.
UserData& TableFixture::User() {
    auto* user = DataSelf::GetInstance()->User();
    if (!user) throw std::logic_error("table fixture: no player record");
    return *user;
}

// Runs once, from the constructor. The order follows the links: a component has to exist before a
// reference to it can be stored, so pools come before balls, balls before the shot controls, and
// the screen last.
void TableFixture::BuildTable(const TableOptions& options) {
    auto& e = *_engine;

    // Camera straight above the table, looking down, +z up the screen.
    auto& camObject = e.CreateObject("Main Camera");
    camObject.GetTransform().LocalPosition = {0, 60, 11};
    camObject.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-90.0f), Vec3(1, 0, 0));
    Camera = &camObject.AddComponent<engine::Camera>();
    Camera->Mode = engine::Camera::Projection::Orthographic;
    Camera->OrthographicSize = 30;
    Camera->IsMain = true;
    Camera->FarClip = 200;

    // The box is 1 high and centred at -0.5, so its top lies at y = 0. A ball of radius 1 with its
    // centre at y = 1 rests exactly on it.
    Floor = &StaticBox(e, "Floor", {0, -0.5f, 11}, {40, 1, 70}, "Floor");
    // The centre is at -17 and the box is 1 wide, so it spans -17.5 to -16.5 and its inner face is
    // at -WALL_INNER_X. The other three walls follow the same pattern.
    Walls.push_back(&StaticBox(e, "WallLeft", {-WALL_INNER_X - 0.5f, 2, 11}, {1, 4, 56}, "Wall"));
    Walls.push_back(&StaticBox(e, "WallRight", {WALL_INNER_X + 0.5f, 2, 11}, {1, 4, 56}, "Wall"));
    Walls.push_back(&StaticBox(e, "WallNear", {0, 2, WALL_NEAR_Z - 0.5f}, {34, 4, 1}, "Wall"));
    Walls.push_back(&StaticBox(e, "WallFar", {0, 2, WALL_FAR_Z + 0.5f}, {34, 4, 1}, "Wall"));
    HitPointArea = &e.CreateObject("HitPoint");
    HitPointArea->GetTransform().LocalPosition = {0, 0.05f, 11};
    {
        auto& area = HitPointArea->AddComponent<engine::BoxCollider>();
        area.SetSize({32, 0.1f, 54});
        // A trigger reports contact without blocking, so balls pass through this thin sheet lying
        // on the floor.
        area.SetTrigger(true);
        area.Tag = "HitPoint";
    }

    // Pools, under the score table: a score label finds the table among its parents.
    auto& pools = e.CreateObject("Pools");
    Scores = &pools.AddComponent<ScoreList>();
    auto& scorePoolObject = pools.CreateChild("ScorePool");
    ScorePool = &scorePoolObject.AddComponent<ScoreObjectPooler>();
    ScorePool->m_size = 4;
    ScorePool->m_template = Prefab("ScoreObject", [](engine::SceneObject& o) {
        auto& label = o.AddComponent<engine::Label>();
        auto& score = o.AddComponent<ScoreDetection>();
        score.ScoreText = engine::Ref<engine::Label>(&label);
        // Shown for a while, then handed back, as the game's label does: a
        // label that never went back would grow the pool hit by hit, and a
        // long run would pay for ever more of them.
        auto& anim = o.AddComponent<engine::Animator>();
        // Static, so the first label built creates the clip and all later ones share it. It fades
        // alpha from 1 to 0 over 0.9 seconds, and the label returns to the pool when it ends.
        static auto show = [] {
            auto c = std::make_shared<engine::AnimationClip>("show");
            c->Add("", engine::AnimationClip::Property::Alpha, {{0, 1.0f}, {0.9f, 0.0f}});
            return c;
        }();
        anim.AddState("show", show);
        score.ReturnAtEndOf(anim, "show");
    });
    auto& trailPoolObject = pools.CreateChild("TrailPool");
    TrailPool = &trailPoolObject.AddComponent<TrailBasePooler>();
    TrailPool->m_size = 4;
    TrailPool->m_template = Prefab("Trail", [](engine::SceneObject& o) {
        auto& t = o.AddComponent<TrailSetting>();
        t.DefaultParticle = engine::Ref<engine::ParticleSystem>(&Particles(o, "Default"));
        t.FireParticle = engine::Ref<engine::ParticleSystem>(&Particles(o, "Fire"));
        t.IceParticle = engine::Ref<engine::ParticleSystem>(&Particles(o, "Ice"));
        t.Trail.Trail1 = engine::Ref<engine::ParticleSystem>(&Particles(o, "Trail1"));
        t.Trail.Trail2 = engine::Ref<engine::ParticleSystem>(&Particles(o, "Trail2"));
        t.Trail.Trail3 = engine::Ref<engine::ParticleSystem>(&Particles(o, "Trail3"));
    });
    // The three spark pools differ only in this style. It is captured by value because the build
    // function runs after this call has returned.
    auto sparkPrefab = [](BallEffectSettings style) {
        return Prefab("Spark", [style](engine::SceneObject& o) {
            auto& s = o.AddComponent<SparkSettings>();
            s.BallEffectSettings = style;
            s.Particles.emplace_back(&Particles(o, "Burst"));
        });
    };
    auto& sparkObject = pools.CreateChild("Sparks");
    Sparks = &sparkObject.AddComponent<SparkSystem>();
    auto& sparkDefault = sparkObject.CreateChild("Default").AddComponent<SparkDefaultBasePooler>();
    sparkDefault.m_template = sparkPrefab(BallEffectSettings::Default);
    auto& sparkFire = sparkObject.CreateChild("Fire").AddComponent<SparkFireBasePooler>();
    sparkFire.m_template = sparkPrefab(BallEffectSettings::Fire);
    auto& sparkIce = sparkObject.CreateChild("Ice").AddComponent<SparkIceBasePooler>();
    sparkIce.m_template = sparkPrefab(BallEffectSettings::Ice);
    Sparks->SparkDefaultBasePooler = engine::Ref<SparkDefaultBasePooler>(&sparkDefault);
    Sparks->SparkFireBasePooler = engine::Ref<SparkFireBasePooler>(&sparkFire);
    Sparks->SparkIceBasePooler = engine::Ref<SparkIceBasePooler>(&sparkIce);

    auto& rules = e.CreateObject("StageSettings");
    Stage = &rules.AddComponent<StageSettings>();
    Stage->ScoreList = engine::Ref<ScoreList>(Scores);

    // Balls.
    auto tierMaterials = [] {
        BouncyBallsSettings::BallMaterials m;
        m.MetalBall = std::make_shared<engine::Material>("Metal");
        m.BronzeBall = std::make_shared<engine::Material>("Bronze");
        m.SilverBall = std::make_shared<engine::Material>("Silver");
        m.GoldenBall = std::make_shared<engine::Material>("Gold");
        m.DiamondBall = std::make_shared<engine::Material>("Diamond");
        return m;
    }();
    auto mainMaterials = [] {
        BouncyBallsSettings::MainMaterials m;
        for (int i = 0; i < 10; ++i) m.ball[i] = std::make_shared<engine::Material>("Main" + std::to_string(i));
        return m;
    }();
    // Used for the main ball and the others alike; isMain changes just the tag and the IsMainBall
    // flag. The result holds plain pointers to components owned by the engine.
    auto makeBall = [&](const std::string& name, Vec3 at, bool isMain) {
        TableBall ball;
        auto& o = e.CreateObject(name);
        o.GetTransform().LocalPosition = at;
        ball.Object = &o;
        auto& collider = o.AddComponent<engine::SphereCollider>(1.0f);
        ball.Collider = &collider;
        collider.Tag = isMain ? "MainBall" : "Ball";
        engine::PhysicsMaterial mat;
        mat.Bounciness = 0.9f;
        mat.DynamicFriction = mat.StaticFriction = 0.2f;
        collider.SetMaterial(mat);
        ball.Body = &o.AddComponent<engine::Rigidbody>();
        ball.Body->SetDrag(0.3f);
        // Keeps the ball at its starting height, so play stays in the flat x and z plane.
        ball.Body->SetConstraints(engine::Rigidbody::FreezePositionY);
        auto& renderer = o.AddComponent<engine::MeshRenderer>(engine::Mesh::Sphere(12, 8), tierMaterials.MetalBall);
        ball.OnLauncher = &o.AddComponent<BallCheckOnLauncher>();
        ball.Settings = &o.AddComponent<BouncyBallsSettings>();
        ball.Settings->IsMainBall = isMain;
        ball.Settings->BouncyBallMaterial = tierMaterials;
        ball.Settings->MainBallMaterial = mainMaterials;
        ball.Settings->PhysicDefaultBall = mat;
        // A copy of the normal material with friction removed, so an iced ball slides freely but
        // keeps the bounciness of 0.9.
        engine::PhysicsMaterial ice = mat;
        ice.DynamicFriction = ice.StaticFriction = 0;
        ball.Settings->PhysicIceBall = ice;
        ball.Settings->IceSkin = std::make_shared<engine::Material>("Ice");
        ball.Settings->FireSkin = std::make_shared<engine::Material>("Fire");
        ball.Settings->TrailBasePooler = engine::Ref<TrailBasePooler>(TrailPool);
        ball.Settings->currentRenderer = engine::Ref<engine::MeshRenderer>(&renderer);
        ball.Score = &o.AddComponent<ScoreCollision>();
        ball.Score->SparkSystem = engine::Ref<SparkSystem>(Sparks);
        ball.Score->BouncyBallsSettings = engine::Ref<BouncyBallsSettings>(ball.Settings);
        ball.Score->StageSettings = engine::Ref<StageSettings>(Stage);
        ball.Score->ScoreObjectPooler = engine::Ref<ScoreObjectPooler>(ScorePool);
        return ball;
    };
    Main = makeBall("MainBall", {0, 1, -12}, true);
    // The main ball is added first and the others follow in creation order, so ball i comes right
    // after the i balls before it and the main ball.
    Stage->BallBodies.emplace_back(Main.Body);
    auto& templateObject = e.CreateObject("BallLayout");
    auto& layoutTemplate = templateObject.AddComponent<PositionBallSettings>();
    for (int i = 0; i < options.BouncyBalls; ++i) {
        // Rows of five spots across the middle of the table, 5 units apart.
        Vec3 spot{-10.0f + 5.0f * static_cast<float>(i % 5), 1, 6.0f + 5.0f * static_cast<float>(i / 5)};
        // The spot is stored three ways: in Spots for tests to compare with, as a marker object in
        // the layout template, and as the starting position of the ball. For i = 7 it is x = -10 +
        // 5 * 2 = 0 and z = 6 + 5 * 1 = 11.
        Spots.push_back(spot);
        auto& spotObject = templateObject.CreateChild("Spot" + std::to_string(i));
        spotObject.GetTransform().LocalPosition = spot;
        layoutTemplate.BallPosition.emplace_back(&spotObject);
        Bouncy.push_back(makeBall("Ball" + std::to_string(i), spot, false));
        Stage->BallBodies.emplace_back(Bouncy.back().Body);
    }
    Layout = &templateObject.AddComponent<PositionBallSystem>();
    // Just one template is registered, so there is a single layout to choose from and the balls'
    // places stay predictable.
    Layout->PositionBallTemplate.emplace_back(&layoutTemplate);
    Stage->PositionBallSystem = engine::Ref<PositionBallSystem>(Layout);

    // Launchers: a short cylinder with a trigger top, on places near the far wall.
    auto& launcherRoot = e.CreateObject("Launchers");
    LauncherPlaces = &launcherRoot.AddComponent<LauncherPosition>();
    auto& parked = launcherRoot.CreateChild("Outer");
    // Far below the table, where a launcher put here is out of reach of the balls.
    parked.GetTransform().LocalPosition = {0, -100, 0};
    LauncherPlaces->OuterTransfrom = engine::Ref<engine::SceneObject>(&parked);
    for (int i = 0; i < options.Launchers; ++i) {
        auto& place = launcherRoot.CreateChild("Place" + std::to_string(i));
        // Rows of three places, 10 apart across and 6 apart in depth. For i = 4 this gives x = -10
        // + 10 * 1 = 0 and z = 24 + 6 * 1 = 30.
        place.GetTransform().LocalPosition = {-10.0f + 10.0f * static_cast<float>(i % 3), 1, 24.0f + 6.0f * static_cast<float>(i / 3)};
        LauncherPlaces->LauncherLocation.emplace_back(&place);

        // The launcher is an object of its own, not a child of the place; it only copies the
        // position. Moving it therefore leaves the place marker where it is.
        auto& o = e.CreateObject("Launcher" + std::to_string(i));
        o.GetTransform().LocalPosition = place.GetTransform().LocalPosition;
        auto& body = o.AddComponent<engine::CylinderCollider>(1.5f, 2.0f);
        body.Tag = "Launcher";
        auto& type = o.AddComponent<LauncherType>();
        auto& launcher = o.AddComponent<Launcher>();
        auto& renderer = o.AddComponent<engine::MeshRenderer>(engine::Mesh::Cylinder(12), std::make_shared<engine::Material>("Launcher"));
        // LauncherType and Launcher refer to each other, so both are added first and linked
        // afterwards.
        type.Launcher = engine::Ref<Launcher>(&launcher);
        type.LauncherRenderer = engine::Ref<engine::MeshRenderer>(&renderer);
        // The starting skin of each kind, full colour and grey.
        for (ItemId id : {ItemId::SpinnerLauncher1, ItemId::FireLauncher1, ItemId::IceLauncher1}) {
            LauncherMaterial m;
            m.id = id;
            m.Skin = std::make_shared<engine::Material>("Skin");
            m.GraySkin = std::make_shared<engine::Material>("Gray");
            type.LauncherMaterial.push_back(m);
        }
        launcher.LauncherType = engine::Ref<LauncherType>(&type);
        launcher.Animator = engine::Ref<engine::Animator>(&o.AddComponent<engine::Animator>());
        auto& top = o.CreateChild("Top");
        // The trigger's radius of 1.6 reaches 0.1 past the solid body's 1.5, so a ball touches it
        // even though the body stops the ball from going further.
        auto& topTrigger = top.AddComponent<engine::SphereCollider>(1.6f);
        topTrigger.SetTrigger(true);
        top.AddComponent<LauncherActive>();
        launcher.LauncherActive = engine::Ref<engine::SceneObject>(&top);
        launcher.Arrow = engine::Ref<engine::SceneObject>(&top.CreateChild("Arrow"));
        launcher.TrailBasePooler = engine::Ref<TrailBasePooler>(TrailPool);
        Launchers.push_back(&type);
        Stage->LauncherObject.emplace_back(&type);
    }
    Stage->LauncherPosition = engine::Ref<LauncherPosition>(LauncherPlaces);

    // HUD.
    auto& hud = e.CreateObject("MainGameUI");
    auto& bar = hud.CreateChild("ProgressScoreBar").AddComponent<engine::Image>();
    bar.Fill = engine::Image::FillMethod::Horizontal;
    Stage->MainGameUI.ProgressScoreBar = engine::Ref<engine::Image>(&bar);
    Stage->MainGameUI.TurnText = engine::Ref<engine::Label>(&hud.CreateChild("TurnText").AddComponent<engine::Label>());
    Stage->MainGameUI.ScoreText = engine::Ref<engine::Label>(&hud.CreateChild("ScoreText").AddComponent<engine::Label>());
    Stage->MainGameUI.StageText = engine::Ref<engine::Label>(&hud.CreateChild("StageText").AddComponent<engine::Label>());
    Stage->TurnInfoText = engine::Ref<engine::Label>(&hud.CreateChild("TurnInfo").AddComponent<engine::Label>());
    Stage->TurnBannerAnimator = engine::Ref<engine::Animator>(&hud.CreateChild("TurnBanner").AddComponent<engine::Animator>());
    auto& fast = hud.CreateChild("FastForward");
    // Starts hidden, unlike the other HUD parts, which are left as created.
    fast.SetActive(false);
    Stage->FastFowardButton = engine::Ref<engine::SceneObject>(&fast);

    // Shot controls.
    auto& controls = e.CreateObject("BallPower");
    Power = &controls.AddComponent<BallPower>();
    auto& rotation = e.CreateObject("RotationArea");
    // Starts on the main ball. Aim is a child 10 units ahead in z, so turning this object swings
    // the aim point round the ball on a circle of radius 10.
    rotation.GetTransform().LocalPosition = Main.Object->GetTransform().LocalPosition;
    auto& aim = rotation.CreateChild("Aim");
    aim.GetTransform().LocalPosition = {0, 0, 10};
    // A child of the main ball, so it moves along with the ball without any code to update it.
    auto& checking = Main.Object->CreateChild("CheckingArea");
    Power->RotationArea = engine::Ref<engine::SceneObject>(&rotation);
    Power->Aim = engine::Ref<engine::SceneObject>(&aim);
    Power->CheckingArea = engine::Ref<engine::SceneObject>(&checking);
    Power->MainBallObject = engine::Ref<engine::SceneObject>(Main.Object);
    Power->MainBallBody = engine::Ref<engine::Rigidbody>(Main.Body);
    Power->BallCheckOnLauncher = engine::Ref<BallCheckOnLauncher>(Main.OnLauncher);
    Power->StageSettings = engine::Ref<StageSettings>(Stage);
    auto& slider = hud.CreateChild("PowerBar").AddComponent<engine::Slider>();
    Power->PowerBarSlider = engine::Ref<engine::Slider>(&slider);
    Power->PowerBarAnimator = engine::Ref<engine::Animator>(&slider.Owner().AddComponent<engine::Animator>());
    auto& grade = hud.CreateChild("Grade");
    auto& gradeImage = grade.AddComponent<engine::Image>();
    auto& gradeSettings = grade.AddComponent<PowerImageSettings>();
    gradeSettings.ImagePower = engine::Ref<engine::Image>(&gradeImage);
    gradeSettings.Animator = engine::Ref<engine::Animator>(&grade.AddComponent<engine::Animator>());
    Power->PowerImageSettings = engine::Ref<PowerImageSettings>(&gradeSettings);
    auto& marker = hud.CreateChild("Marker");
    marker.AddComponent<engine::Image>();
    Power->ObjectLine.BallObject = engine::Ref<engine::SceneObject>(&marker);
    Power->ObjectLine.Line = engine::Ref<engine::LineRenderer>(&e.CreateObject("AimLine").AddComponent<engine::LineRenderer>());
    Power->ButtonMainGame.SetPositionButton = engine::Ref<engine::SceneObject>(&hud.CreateChild("SetPosition"));
    Power->ButtonMainGame.SetDirectionButton = engine::Ref<engine::SceneObject>(&hud.CreateChild("SetDirection"));
    Power->ButtonMainGame.TriggerLaunch = engine::Ref<engine::SceneObject>(&hud.CreateChild("Launch"));
    Power->LinePosition = engine::Ref<engine::SceneObject>(&e.CreateObject("LinePosition"));
    Power->TVController = engine::Ref<engine::SceneObject>(&hud.CreateChild("TVController"));
    Power->HitPointDirection = engine::Ref<engine::SceneObject>(&e.CreateObject("HitPointDirection"));
    Power->maxLength = 80;
    // Closes the loop between the two: the shot controls already refer to the stage, and the stage
    // now refers back to them.
    Stage->BallPower = engine::Ref<BallPower>(Power);

    // Without a screen the table is driven directly through Stage and Power, with no sign-in to
    // wait for.
    if (options.WithScreen) {
        auto& screenObject = e.CreateObject("GameScreen");
        auto& flash = screenObject.CreateChild("HitFlash");
        auto& flashImage = flash.AddComponent<engine::Image>();
        auto& hit = flash.AddComponent<HitEffect>();
        hit.imageHit = engine::Ref<engine::Image>(&flashImage);
        Screen = &screenObject.AddComponent<GameScreen>();
        Screen->StageSettings = engine::Ref<StageSettings>(Stage);
        Screen->ScoreList = engine::Ref<ScoreList>(Scores);
        Screen->ScoreObjectPooler = engine::Ref<ScoreObjectPooler>(ScorePool);
        Screen->TrailBasePooler = engine::Ref<TrailBasePooler>(TrailPool);
        Screen->HitEffect = engine::Ref<HitEffect>(&hit);
        Screen->BallPower = engine::Ref<BallPower>(Power);
    }
}

void TableFixture::RunFrames(int n) {
    for (int i = 0; i < n; ++i) _engine->RunFrame();
}

// Counts game time, so a slowed clock takes more frames for the same span. It can end up to one
// frame late, and it returns without a signal if the cap ends it first.
void TableFixture::RunSeconds(double gameSeconds) {
    double until = _engine->GetTime().GameTime() + gameSeconds;
    // A paused clock would never get there; the real-time cap ends it.
    double realCap = _engine->GetTime().UnscaledTime() + gameSeconds + 60;
    // The 1e-9 absorbs rounding in the summed frame times. Sixty steps of 1/60 may add up to a
    // hair below 1, and without it that would cost an extra frame.
    while (_engine->GetTime().GameTime() + 1e-9 < until && _engine->GetTime().UnscaledTime() < realCap)
        _engine->RunFrame();
}

// The condition is tested before the first frame and again after each one, so one that already
// holds costs no frame. Time is unscaled, so the limit works even while the game is paused.
bool TableFixture::RunUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    double until = _engine->GetTime().UnscaledTime() + timeoutSeconds;
    while (!condition()) {
        if (_engine->GetTime().UnscaledTime() >= until) return false;
        _engine->RunFrame();
    }
    return true;
}

// Drops the depth and keeps the screen point. It uses the camera as it stands at the call, so the
// same world point can map elsewhere once the camera has moved.
engine::Vec2 TableFixture::ScreenOf(Vec3 world) const {
    Vec3 s = Camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

// The three pointer methods take table positions, so tests need not know the screen size. They
// only pass the event to the input and run no frame; the test must run one for the game to react.
void TableFixture::PointerDown(Vec3 world) { _engine->GetInput().PointerDown(ScreenOf(world)); }
void TableFixture::PointerMove(Vec3 world) { _engine->GetInput().PointerMove(ScreenOf(world)); }
void TableFixture::PointerUp(Vec3 world) { _engine->GetInput().PointerUp(ScreenOf(world)); }

} // namespace tambrell::test

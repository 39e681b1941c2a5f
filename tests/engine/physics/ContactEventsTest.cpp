// Contact and trigger events: their order over a contact's life, what they
// carry, that both sides hear them, and that handlers may destroy and move
// objects while later fixed steps of the same frame go on.
#include "PhysicsFixture.h"

#include "engine/physics/CollisionListener.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace physics_test;

namespace {

/// Writes every event it hears as "<kind> <other object's name>" into Events
/// (its own, unless given one that outlives its object).
class Journal : public Component, public CollisionListener {
public:
    Journal() = default;
    explicit Journal(std::vector<std::string>& sink) : Events(sink) {}
    std::vector<std::string> Own;
    std::vector<std::string>& Events = Own;
    std::vector<Collision> Contacts;
    std::function<void(const Collision&)> OnEnter;

    void OnCollisionEnter(const Collision& c) override {
        Record("enter", c);
        if (OnEnter) OnEnter(c);
    }
    void OnCollisionStay(const Collision& c) override { Record("stay", c); }
    void OnCollisionExit(const Collision& c) override { Record("exit", c); }
    void OnTriggerEnter(Collider& other) override { Events.push_back("trigger-enter " + other.Owner().Name()); }
    void OnTriggerStay(Collider& other) override { Events.push_back("trigger-stay " + other.Owner().Name()); }
    void OnTriggerExit(Collider& other) override { Events.push_back("trigger-exit " + other.Owner().Name()); }

private:
    void Record(const char* kind, const Collision& c) {
        Events.push_back(std::string(kind) + " " + c.Other->Owner().Name());
        Contacts.push_back(c);
    }
};

/// The journal with repeated stays folded: "stay x3".
std::vector<std::string> Folded(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    int repeat = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        ++repeat;
        if (i + 1 < events.size() && events[i + 1] == events[i]) continue;
        out.push_back(repeat > 1 ? events[i] + " x" + std::to_string(repeat) : events[i]);
        repeat = 0;
    }
    return out;
}

class ContactEventsTest : public PhysicsFixture {
protected:
    ContactEventsTest() : PhysicsFixture(0.02) {}

    void SetUp() override {
        PhysicsFixture::SetUp();
        engine.GetTime().SetFixedDeltaTime(0.02);
    }
    /// One frame per fixed step unless a test changes the frame time.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
};

TEST_F(ContactEventsTest, EnterStaysThenExitOnBothSidesWithTheContactsData) {
    PhysicsMaterial dead; // no bounce: the ball lands and stays
    auto& floor = Wall({0, -0.5f, 0}, {10, 1, 10}, dead);
    floor.SetName("floor");
    auto& ball = Ball({0, 1, 0}, 0.25f, dead);
    ball.SetName("ball");
    auto& ballJournal = ball.AddComponent<Journal>();
    auto& floorJournal = floor.AddComponent<Journal>();

    Frames(40); // falls 0.75, lands after about 0.4 s, then rests
    Body(ball).SetPosition({0, 3, 0});
    Frames(2);

    auto folded = Folded(ballJournal.Events);
    ASSERT_EQ(folded.size(), 3u) << ::testing::PrintToString(ballJournal.Events);
    EXPECT_EQ(folded[0], "enter floor");
    EXPECT_EQ(folded[1].rfind("stay floor x", 0), 0u);
    EXPECT_EQ(folded[2], "exit floor");
    auto floorFolded = Folded(floorJournal.Events);
    ASSERT_EQ(floorFolded.size(), 3u);
    EXPECT_EQ(floorFolded[0], "enter ball");
    EXPECT_EQ(floorFolded[2], "exit ball");

    // The landing as the ball saw it: coming down at about sqrt(2 g h), pushed up.
    const Collision& landing = ballJournal.Contacts.front();
    EXPECT_EQ(landing.Self, ball.GetComponent<Collider>());
    EXPECT_EQ(landing.OtherBody, nullptr);
    EXPECT_NEAR(landing.RelativeVelocity.y, -std::sqrt(2 * 9.81f * 0.75f), 0.2f);
    ASSERT_GE(landing.PointCount, 1u);
    EXPECT_NEAR(landing.Points[0].Normal.y, 1, 1e-3f);
    EXPECT_NEAR(landing.Points[0].Point.y, 0, 0.05f);
    EXPECT_GT(landing.Impulse.y, 0);
    // ... and as the floor saw it: the same contact, mirrored.
    const Collision& felt = floorJournal.Contacts.front();
    EXPECT_EQ(felt.OtherBody, &Body(ball));
    EXPECT_NEAR(felt.RelativeVelocity.y, -landing.RelativeVelocity.y, 1e-4f);
    EXPECT_NEAR(felt.Points[0].Normal.y, -1, 1e-3f);
}

TEST_F(ContactEventsTest, TriggerVolumeReportsEnterStayExitToBothAndPushesNothing) {
    world->SetGravity({0, 0, 0});
    auto& volume = Wall({0, 0, 0}, {1, 1, 1});
    volume.SetName("volume");
    volume.GetComponent<Collider>()->SetTrigger(true);
    auto& ball = Ball({-2, 0, 0});
    ball.SetName("ball");
    auto& ballJournal = ball.AddComponent<Journal>();
    auto& volumeJournal = volume.AddComponent<Journal>();
    Body(ball).SetVelocity({5, 0, 0});

    Frames(50); // 5 units: in, through and out

    auto folded = Folded(ballJournal.Events);
    ASSERT_EQ(folded.size(), 3u) << ::testing::PrintToString(ballJournal.Events);
    EXPECT_EQ(folded[0], "trigger-enter volume");
    EXPECT_EQ(folded[1].rfind("trigger-stay volume x", 0), 0u);
    EXPECT_EQ(folded[2], "trigger-exit volume");
    EXPECT_EQ(Folded(volumeJournal.Events).front(), "trigger-enter ball");
    EXPECT_EQ(Folded(volumeJournal.Events).back(), "trigger-exit ball");
    EXPECT_NEAR(Body(ball).Velocity().x, 5, 1e-4f);
}

TEST_F(ContactEventsTest, HandlerDestroyingAndMovingObjectsMidFrame) {
    // Three fixed steps per frame: what a handler destroys in the first must
    // be out of the world for the other two, though it is freed only at the
    // frame's end.
    Engine fast{HeadlessConfig(0.06)};
    fast.RegisterScene(0, {"Table", [](Scene&) {}, {}});
    fast.LoadScene(0);
    fast.GetTime().SetFixedDeltaTime(0.02);
    PhysicsWorld& w = PhysicsWorld::Of(fast);
    w.SetGravity({0, 0, 0});
    auto make = [&](const char* name, Vec3 at) -> SceneObject& {
        auto& o = fast.CreateObject(name);
        o.GetTransform().LocalPosition = at;
        o.AddComponent<SphereCollider>(0.25f).SetMaterial(Elastic());
        o.AddComponent<Rigidbody>();
        return o;
    };
    auto& shooter = make("shooter", {-1, 0, 0});
    auto& target = make("target", {0, 0, 0});
    auto& bystander = make("bystander", {0, 0, 5});
    auto& shooterJournal = shooter.AddComponent<Journal>();
    std::vector<std::string> targetEvents;
    target.AddComponent<Journal>(targetEvents);
    auto& bystanderJournal = bystander.AddComponent<Journal>();
    Ref<SceneObject> targetRef(&target);
    int shooterSteps = -1;
    shooterJournal.OnEnter = [&](const Collision& c) {
        // Destroy what was hit, and put a bystander right where it stood.
        fast.Destroy(&c.Other->Owner());
        bystander.GetTransform().LocalPosition = c.Other->Owner().GetTransform().Position();
        shooterSteps = static_cast<int>(w.GetStats().Steps);
    };
    shooter.GetComponent<Rigidbody>()->SetVelocity({10, 0, 0});

    for (int i = 0; i < 5 && targetRef; ++i) fast.RunFrame();

    ASSERT_GE(shooterSteps, 0) << "the shooter never hit the target";
    EXPECT_FALSE(targetRef) << "the target is freed at the end of the frame";
    EXPECT_EQ(shooterJournal.Events.front(), "enter target");
    // The target heard the same hit once, then nothing more.
    EXPECT_EQ(targetEvents, std::vector<std::string>{"enter shooter"});
    // The bystander now stands inside where the target was, and touches no
    // ghost of it.
    for (const auto& e : bystanderJournal.Events) EXPECT_EQ(e.find("target"), std::string::npos) << e;
    for (int i = 0; i < 3; ++i) fast.RunFrame();
    EXPECT_EQ(std::count(shooterJournal.Events.begin(), shooterJournal.Events.end(), "enter target"), 1);
    EXPECT_EQ(std::count(shooterJournal.Events.begin(), shooterJournal.Events.end(), "exit target"), 0)
        << "a pair whose collider went away ends without an exit";
}

TEST_F(ContactEventsTest, ACollidersObjectGoingAwayEndsItsContactsSilentlyAndWakesWhatItHeld) {
    PhysicsMaterial dead;
    auto& floor = Wall({0, -0.5f, 0}, {10, 1, 10}, dead);
    floor.SetName("floor");
    auto& ball = Ball({0, 0.3f, 0}, 0.25f, dead);
    auto& journal = ball.AddComponent<Journal>();
    Frames(150);
    ASSERT_TRUE(Body(ball).IsSleeping()) << "a ball at rest falls asleep after 2 s";
    ASSERT_FALSE(journal.Events.empty());
    std::size_t heard = journal.Events.size();
    Frames(10);
    EXPECT_EQ(journal.Events.size(), heard) << "asleep on the floor: in contact, without a Stay every step";
    floor.SetActive(false);
    journal.Events.clear();
    Frames(20);
    EXPECT_TRUE(journal.Events.empty()) << ::testing::PrintToString(journal.Events);
    EXPECT_LT(ball.GetTransform().Position().y, 0) << "with the floor gone the ball falls";
}

} // namespace

// A ball rolling across a wide slab keeps touching it: one Enter, then Stay
// on every step, no Exit. Bullet's general convex path reports such a
// contact as broken and made again every few steps (its separation wavers
// around zero), so listeners heard a stream of Exits and Enters from balls
// merely rolling on the cloth; the closed-form contacts keep it exact.
TEST_F(ContactEventsTest, ABallRollingOnTheFloorNeverLeavesIt) {
    PhysicsMaterial cloth;
    cloth.DynamicFriction = cloth.StaticFriction = 0.15f;
    auto& floor = Wall({0, -0.5f, 9}, {35.4f, 1, 52.4f}, cloth);
    floor.SetName("floor");
    for (bool heldLevel : {true, false}) {
        auto& ball = Ball({0, 1, -12}, 1, cloth);
        // As the table's balls are (kept level), and free to bounce.
        if (heldLevel) Body(ball).SetConstraints(Rigidbody::FreezePositionY);
        auto& journal = ball.AddComponent<Journal>();
        Body(ball).SetVelocity({3, 0, 12});
        Frames(100);
        EXPECT_EQ(Folded(journal.Events), (std::vector<std::string>{"enter floor", "stay floor x99"}))
            << (heldLevel ? "held level" : "free");
        engine.Destroy(&ball);
        Frames(1);
    }
}

namespace {

/// Hears only the start of a contact; its Stay and Exit are the base's.
class EnterCounter : public Component, public CollisionListener {
public:
    int Enters = 0;
    Rigidbody* LastOtherBody = nullptr;
    void OnCollisionEnter(const Collision& c) override {
        ++Enters;
        LastOtherBody = c.OtherBody;
    }
};

} // namespace

TEST_F(ContactEventsTest, AListenerWithOnlySomeHooksKeepsHearingThoseBesideAFullOne) {
    // The base hooks of one listener are passed over once found: neither its
    // own later contacts nor the other listener on the same object may be.
    PhysicsMaterial dead;
    auto& floor = Wall({0, -0.5f, 0}, {10, 1, 10}, dead);
    floor.SetName("floor");
    auto& ball = Ball({0, 1, 0}, 0.25f, dead);
    ball.SetName("ball");
    auto& counter = floor.AddComponent<EnterCounter>();
    auto& floorJournal = floor.AddComponent<Journal>();

    Frames(40);
    Body(ball).SetPosition({0, 1, 0});
    Frames(40);

    EXPECT_EQ(counter.Enters, 2);
    EXPECT_EQ(counter.LastOtherBody, &Body(ball));
    auto folded = Folded(floorJournal.Events);
    ASSERT_EQ(folded.size(), 5u) << ::testing::PrintToString(floorJournal.Events);
    EXPECT_EQ(folded[0], "enter ball");
    EXPECT_EQ(folded[1].rfind("stay ball x", 0), 0u);
    EXPECT_EQ(folded[2], "exit ball");
    EXPECT_EQ(folded[3], "enter ball");
    EXPECT_EQ(folded[4].rfind("stay ball x", 0), 0u);
}

namespace {

/// The listener part first and the component second in its layout, with
/// room between them: delivery keeps where a type's listener part sits from
/// the component, and here it lies before it.
class ListenerFirst : public CollisionListener, public Component {
public:
    double Padding[3] = {0, 0, 0};
    int Enters = 0;
    int Stays = 0;
    void OnCollisionEnter(const Collision&) override { ++Enters; }
    void OnCollisionStay(const Collision&) override { ++Stays; }
};

} // namespace

TEST_F(ContactEventsTest, ListenersOfEveryLayoutHearTheirContactsEachTime) {
    PhysicsMaterial dead;
    auto& floor = Wall({0, -0.5f, 0}, {10, 1, 10}, dead);
    auto& a = Ball({-2, 0.25f, 0}, 0.25f, dead);
    auto& b = Ball({2, 0.25f, 0}, 0.25f, dead);
    // Two objects of each type, so the place kept for a type serves more
    // than the object it was learnt on.
    auto& firstA = a.AddComponent<ListenerFirst>();
    auto& firstB = b.AddComponent<ListenerFirst>();
    auto& counterA = a.AddComponent<EnterCounter>();
    auto& counterB = b.AddComponent<EnterCounter>();
    Frames(10);
    EXPECT_EQ(firstA.Enters, 1);
    EXPECT_EQ(firstB.Enters, 1);
    EXPECT_GT(firstA.Stays, 3);
    EXPECT_EQ(firstA.Stays, firstB.Stays);
    EXPECT_EQ(counterA.Enters, 1);
    EXPECT_EQ(counterB.Enters, 1);
    EXPECT_EQ(counterA.LastOtherBody, nullptr) << "the floor has no body";
    (void)floor;
}

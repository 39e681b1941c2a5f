// Component lifecycle, deferred destruction, safe references, transforms,
// scenes. A recording component writes every hook it receives into a shared
// journal so a test can compare whole sequences.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> g_journal;

class Recorder : public Component {
public:
    explicit Recorder(std::string tag) : Tag(std::move(tag)) {}
    std::string Tag;
    std::function<void(Recorder&)> OnUpdateDo;
    int Updates = 0;

protected:
    void OnCreate() override { g_journal.push_back(Tag + ".create"); }
    void OnEnable() override { g_journal.push_back(Tag + ".enable"); }
    void OnDisable() override { g_journal.push_back(Tag + ".disable"); }
    void OnStart() override { g_journal.push_back(Tag + ".start"); }
    void OnUpdate() override {
        ++Updates;
        g_journal.push_back(Tag + ".update");
        if (OnUpdateDo) OnUpdateDo(*this);
    }
    void OnLateUpdate() override { g_journal.push_back(Tag + ".late"); }
    void OnFixedStep() override { g_journal.push_back(Tag + ".fixed"); }
    void OnDestroy() override { g_journal.push_back(Tag + ".destroy"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_journal.clear();
        engine.RegisterScene(0, {"A", [](Scene&) {}, {}});
        engine.RegisterScene(1, {"B", [](Scene&) {}, {}});
        engine.LoadScene(0);
        engine.GetTime().SetFixedDeltaTime(0); // no fixed steps unless a test asks
    }
    Engine engine{EngineConfig{}};
};

} // namespace

TEST_F(LifecycleTest, HooksRunInOrderAndStartPrecedesFirstUpdate) {
    auto& o = engine.CreateObject("o");
    o.AddComponent<Recorder>("r");
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.create", "r.enable"}));
    engine.GetTime().SetFixedDeltaTime(1.0 / 60.0);
    engine.RunFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.create", "r.enable", "r.start", "r.fixed", "r.update", "r.late"}));

    g_journal.clear();
    o.SetActive(false);
    engine.RunFrame();
    o.SetActive(true);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.disable", "r.enable"}));
}

TEST_F(LifecycleTest, BuildScopeDefersCreationUntilFieldsAreSet) {
    std::string seen;
    struct Reader : Component {
        std::string* Out = nullptr;
        std::string Field;
        void OnCreate() override { *Out = Field; }
    };
    engine.BeginBuild();
    auto& r = engine.CreateObject("o").AddComponent<Reader>();
    r.Out = &seen;
    r.Field = "set by the builder";
    EXPECT_EQ(seen, "");
    engine.EndBuild();
    EXPECT_EQ(seen, "set by the builder");
}

TEST_F(LifecycleTest, ComponentAddedOnInactiveObjectStartsOnlyWhenActivated) {
    auto& o = engine.CreateObject("o");
    o.SetActive(false);
    auto& r = o.AddComponent<Recorder>("r");
    engine.RunFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.create"}));
    o.SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(r.Updates, 1);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.create", "r.enable", "r.start", "r.update", "r.late"}));
}

// Waiting components are kept off the frame's path until enabled; when
// several may start in one frame they still start in creation order, not in
// the order they were enabled, and one disabled before its turn waits again.
TEST_F(LifecycleTest, StartsFollowCreationOrderWhateverTheOrderOfEnabling) {
    std::vector<SceneObject*> objects;
    for (const char* tag : {"a", "b", "c", "d"}) {
        auto& o = engine.CreateObject(tag);
        o.SetActive(false);
        o.AddComponent<Recorder>(tag);
        objects.push_back(&o);
    }
    engine.RunFrame();
    g_journal.clear();
    objects[3]->SetActive(true);
    objects[0]->SetActive(true);
    objects[2]->SetActive(true);
    objects[2]->SetActive(false); // before its turn
    engine.RunFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"d.enable", "a.enable", "c.enable", "c.disable", "a.start",
                                                   "d.start", "a.update", "d.update", "a.late", "d.late"}));
    g_journal.clear();
    objects[2]->SetActive(true);
    objects[1]->SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"c.enable", "b.enable", "b.start", "c.start", "a.update", "b.update",
                                                   "c.update", "d.update", "a.late", "b.late", "c.late", "d.late"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndHarmlessTwice) {
    auto& a = engine.CreateObject("a");
    auto& ra = a.AddComponent<Recorder>("a");
    auto& b = engine.CreateObject("b");
    auto& rb = b.AddComponent<Recorder>("b");
    b.CreateChild("child").AddComponent<Recorder>("c");
    Ref<SceneObject> refB(&b);
    Ref<Recorder> refRb(&rb);
    engine.RunFrame();
    g_journal.clear();

    // a destroys b (already visited or not, b must still get this frame's
    // update and late update, then go at the end of the frame).
    bool done = false;
    ra.OnUpdateDo = [&](Recorder&) {
        if (std::exchange(done, true)) return;
        engine.Destroy(refB.Get());
        engine.Destroy(refB.Get());
        EXPECT_TRUE(refB); // still there during the frame
    };
    engine.RunFrame();
    EXPECT_FALSE(refB);
    EXPECT_FALSE(refRb);
    std::vector<std::string> expected = {"a.update", "b.update", "c.update", "a.late", "b.late", "c.late",
                                         "c.disable", "c.destroy", "b.disable", "b.destroy"};
    EXPECT_EQ(g_journal, expected);
    EXPECT_EQ(engine.ActiveScene()->RootCount(), 1u);

    g_journal.clear();
    engine.RunFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"a.update", "a.late"}));
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObject) {
    auto& o = engine.CreateObject("o");
    auto& r = o.AddComponent<Recorder>("r");
    o.AddComponent<Recorder>("s");
    engine.Destroy(&r); // outside a frame: at once
    EXPECT_EQ(o.ComponentCount(), 1u);
    EXPECT_EQ(o.GetComponent<Recorder>()->Tag, "s");
}

TEST_F(LifecycleTest, SceneLoadDestroysSceneObjectsButKeepsPersistentOnes) {
    auto& keep = engine.CreateObject("keep");
    keep.AddComponent<Recorder>("k");
    keep.KeepAcrossScenes();
    auto& gone = engine.CreateObject("gone");
    gone.AddComponent<Recorder>("g");
    Ref<SceneObject> refKeep(&keep), refGone(&gone);
    engine.LoadScene(1);
    EXPECT_TRUE(refKeep);
    EXPECT_FALSE(refGone);
    EXPECT_EQ(engine.ActiveScene()->Name(), "B");
    EXPECT_EQ(engine.FindComponents<Recorder>().size(), 1u);
}

TEST_F(LifecycleTest, FindComponentsSkipsInactiveObjects) {
    auto& a = engine.CreateObject("a");
    a.AddComponent<Recorder>("a");
    auto& b = engine.CreateObject("b");
    b.AddComponent<Recorder>("b");
    b.SetActive(false);
    EXPECT_EQ(engine.FindComponents<Recorder>().size(), 1u);
    EXPECT_EQ(engine.FindComponents<Recorder>(true).size(), 2u);
}

TEST_F(LifecycleTest, HierarchySiblingOrderAndWorldTransforms) {
    auto& root = engine.CreateObject("root");
    root.GetTransform().LocalPosition = {10, 0, 0};
    root.GetTransform().LocalScale = {2, 2, 2};
    auto& a = root.CreateChild("a");
    auto& b = root.CreateChild("b");
    auto& c = root.CreateChild("c");
    c.SetSiblingIndex(0);
    EXPECT_EQ(root.Child(0), &c);
    EXPECT_EQ(b.SiblingIndex(), 2);
    a.SetAsLastSibling();
    EXPECT_EQ(root.Child(2), &a);

    a.GetTransform().LocalPosition = {1, 0, 0};
    EXPECT_FLOAT_EQ(a.GetTransform().Position().x, 12);
    // Reparenting keeps the world position by default.
    a.SetParent(nullptr);
    EXPECT_NEAR(a.GetTransform().Position().x, 12, 1e-5);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(root.ChildCount(), 2u);
    EXPECT_EQ(engine.ActiveScene()->Find("root/b"), &b);
    b.SetParent(&b); // refused, logged
    EXPECT_EQ(b.Parent(), &root);
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesChildrenAndReactivationRestoresOnlyActiveOnes) {
    auto& p = engine.CreateObject("p");
    auto& c1 = p.CreateChild("c1");
    auto& c2 = p.CreateChild("c2");
    c1.AddComponent<Recorder>("c1");
    c2.AddComponent<Recorder>("c2");
    c2.SetActive(false);
    g_journal.clear();
    p.SetActive(false);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"c1.disable"}));
    EXPECT_FALSE(c1.ActiveInHierarchy());
    g_journal.clear();
    p.SetActive(true);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"c1.enable"}));
    EXPECT_FALSE(c2.ActiveInHierarchy());
}

TEST_F(LifecycleTest, BackgroundLoadsHoldActivationUntilAllowed) {
    auto& keep = engine.CreateObject("keep");
    keep.KeepAcrossScenes();
    auto load = engine.LoadSceneAsync(1);
    load->AllowActivation = false;
    for (int i = 0; i < 5; ++i) engine.RunFrame();
    EXPECT_EQ(engine.ActiveScene()->Name(), "A");
    EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
    EXPECT_FALSE(load->IsDone());
    load->AllowActivation = true;
    engine.RunFrame();
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(engine.ActiveScene()->Name(), "B");
    EXPECT_EQ(engine.FindObject("keep"), &keep);
    EXPECT_THROW(engine.LoadSceneAsync(7), std::out_of_range);
}

namespace {

/// Each overrides one per-frame hook and journals it; Quiet overrides none.
struct FixedOnly : Component {
    std::string Tag;
    explicit FixedOnly(std::string t) : Tag(std::move(t)) {}
    void OnFixedStep() override { g_journal.push_back(Tag + ".fixed"); }
};
struct UpdateOnly : Component {
    std::string Tag;
    std::function<void()> Do;
    explicit UpdateOnly(std::string t) : Tag(std::move(t)) {}
    void OnUpdate() override {
        g_journal.push_back(Tag + ".update");
        if (Do) Do();
    }
};
struct LateOnly : Component {
    std::string Tag;
    explicit LateOnly(std::string t) : Tag(std::move(t)) {}
    void OnLateUpdate() override { g_journal.push_back(Tag + ".late"); }
};
/// Inherits its update from UpdateOnly: a hook overridden anywhere above
/// the class counts.
struct InheritsUpdate : UpdateOnly {
    using UpdateOnly::UpdateOnly;
};
struct Quiet : Component {};

} // namespace

TEST_F(LifecycleTest, EachPerFrameHookVisitsOnlyTheClassesThatOverrideIt) {
    engine.GetTime().SetFixedDeltaTime(1.0 / 60.0);
    for (int i = 0; i < 50; ++i) engine.CreateObject("quiet").AddComponent<Quiet>();
    auto& host = engine.CreateObject("host");
    host.AddComponent<FixedOnly>("f");
    auto& u = host.AddComponent<UpdateOnly>("u");
    host.AddComponent<LateOnly>("l");
    host.AddComponent<InheritsUpdate>("i");
    // Disabled through the first frames: it must not lose its hook for
    // never having been called.
    auto& later = engine.CreateObject("later").AddComponent<UpdateOnly>("later");
    later.SetEnabled(false);

    engine.RunFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"f.fixed", "u.update", "i.update", "l.late"}));
    // Listed: the ones that override, plus one not yet called (disabled).
    EXPECT_EQ(engine.HookListLength(0), 2u); // f, later
    EXPECT_EQ(engine.HookListLength(1), 3u); // u, i, later
    EXPECT_EQ(engine.HookListLength(2), 2u); // l, later

    // Added during a pass: joins from the next frame, after the older ones;
    // destroyed during a pass: still there for this frame, gone after it.
    g_journal.clear();
    Ref<UpdateOnly> added;
    u.Do = [&] {
        if (added) return;
        added = Ref<UpdateOnly>(&engine.CreateObject("added").AddComponent<UpdateOnly>("a"));
        engine.Destroy(host.GetComponent<InheritsUpdate>());
    };
    later.SetEnabled(true);
    engine.RunFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"f.fixed", "u.update", "i.update", "later.update", "l.late"}));
    g_journal.clear();
    engine.RunFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"f.fixed", "u.update", "later.update", "a.update", "l.late"}));
    EXPECT_EQ(engine.HookListLength(1), 3u);

    // The lists survive a scene switch with only the persistent scene's
    // components left.
    engine.PersistentScene().CreateObject("kept").AddComponent<UpdateOnly>("k");
    engine.LoadScene(1);
    g_journal.clear();
    engine.RunFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"k.update"}));
    EXPECT_EQ(engine.HookListLength(0), 0u);
    EXPECT_EQ(engine.HookListLength(1), 1u);
}

// The other layers' hooks (physics on the fixed step, the animation runners
// late): a hook may add and remove hooks while its list runs. A removed hook
// never runs again, not even later in the same pass, and the one after a hook
// that removed itself still runs; added hooks join the pass at once, however
// far the list grows meanwhile.
TEST_F(LifecycleTest, HooksAddedOrRemovedDuringAPassNeitherSkipNorRunTwice) {
    enum class Phase { Fixed, Late };
    for (Phase phase : {Phase::Fixed, Phase::Late}) {
        SCOPED_TRACE(phase == Phase::Fixed ? "fixed step" : "late");
        EngineConfig config;
        config.FixedFrameTime = 1.0 / 64; // exact in binary: one fixed step a frame
        Engine e{config};
        e.GetTime().SetFixedDeltaTime(1.0 / 64);
        auto add = [&](std::function<void()> f) {
            return phase == Phase::Fixed ? e.AddFixedStepHook([f](double) { f(); }) : e.AddLateHook(f);
        };
        std::vector<std::string> calls;
        int first = 0, third = 0;
        bool once = true;
        first = add([&] {
            calls.push_back("1");
            e.RemoveHook(first);
        });
        add([&] {
            calls.push_back("2");
            if (!once) return;
            once = false;
            e.RemoveHook(third);
            add([&] { calls.push_back("4"); });
            for (int i = 0; i < 64; ++i) add([] {}); // the list moves
        });
        third = add([&] { calls.push_back("3"); });
        e.RunFrame();
        EXPECT_EQ(calls, (std::vector<std::string>{"1", "2", "4"}));
        calls.clear();
        e.RunFrame();
        EXPECT_EQ(calls, (std::vector<std::string>{"2", "4"}));
    }
}

namespace {

/// Turns its own object off from its enable hook, once, as a pooled effect
/// that finds it has nothing to show does.
struct OffOnEnable : Component {
    bool Armed = false;
    void OnEnable() override {
        if (!std::exchange(Armed, false)) return;
        Owner().SetActive(false);
    }
};

} // namespace

// A pass reads one bit per listed component, kept as each component's state
// changes: it must call exactly the started, enabled components of active
// objects, in creation order, across many words of bits, while hooks change
// that state mid-pass and while destruction squeezes the lists.
TEST_F(LifecycleTest, APassCallsExactlyTheStartedEnabledComponentsOfActiveObjects) {
    constexpr int N = 150;
    std::vector<UpdateOnly*> all;
    for (int i = 0; i < N; ++i)
        all.push_back(&engine.CreateObject("o" + std::to_string(i)).AddComponent<UpdateOnly>(std::to_string(i)));
    auto expect = [&](const std::vector<int>& tags) {
        std::vector<std::string> want;
        for (int t : tags) want.push_back(std::to_string(t) + ".update");
        g_journal.clear();
        engine.RunFrame();
        EXPECT_EQ(g_journal, want);
    };
    std::vector<int> every;
    for (int i = 0; i < N; ++i) every.push_back(i);
    expect(every);

    // Off in each way a component can be: its object, a parent of it, itself.
    all[3]->Owner().SetActive(false);
    all[64]->SetEnabled(false);
    auto& parent = engine.CreateObject("parent");
    all[127]->Owner().SetParent(&parent);
    parent.SetActive(false);
    std::vector<int> on;
    for (int i = 0; i < N; ++i)
        if (i != 3 && i != 64 && i != 127) on.push_back(i);
    expect(on);

    // Mid-pass: one later in the list goes off, one comes back, and one made
    // now waits for its start (the next frame).
    bool once = true;
    all[10]->Do = [&] {
        if (!std::exchange(once, false)) return;
        all[100]->SetEnabled(false);
        all[64]->SetEnabled(true);
        engine.CreateObject("new").AddComponent<UpdateOnly>("new");
    };
    std::vector<int> mid;
    for (int i : on)
        if (i != 100) mid.push_back(i);
    mid.insert(std::find(mid.begin(), mid.end(), 65), 64);
    expect(mid);

    // Most of them destroyed: the lists are squeezed, the order stays.
    for (int i = 0; i < N; ++i)
        if (i % 4 != 0) engine.Destroy(&all[i]->Owner());
    engine.RunFrame();
    g_journal.clear();
    engine.RunFrame();
    std::vector<std::string> want;
    for (int i = 0; i < N; i += 4)
        if (i != 100) want.push_back(std::to_string(i) + ".update");
    want.push_back("new.update");
    EXPECT_EQ(g_journal, want);
    EXPECT_EQ(engine.HookListLength(1), want.size() + 1); // 100 is listed, disabled
}

// An enable hook that turns its own object off: the components after it on
// that object are enabled while it is off. They must not run then, and must
// run again once the object is back on (they get no second enable).
TEST_F(LifecycleTest, ComponentsEnabledWhileTheirObjectWentOffRunOnceItIsBack) {
    auto& o = engine.CreateObject("o");
    auto& off = o.AddComponent<OffOnEnable>();
    o.AddComponent<UpdateOnly>("after");
    engine.RunFrame();
    o.SetActive(false);
    off.Armed = true;
    o.SetActive(true);
    EXPECT_FALSE(o.ActiveInHierarchy());
    g_journal.clear();
    engine.RunFrame();
    EXPECT_TRUE(g_journal.empty());
    o.SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"after.update"}));
}

TEST_F(LifecycleTest, ComponentsThatNeverStartedStartWhenTheirObjectComesBack) {
    // Enabled again while the object was off, before their first start: they
    // must start (and then update) once the object is on.
    auto& o = engine.CreateObject("o");
    o.SetActive(false);
    auto& r = o.AddComponent<Recorder>("r");
    r.SetEnabled(false);
    r.SetEnabled(true);
    engine.RunFrame();
    o.SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(r.Updates, 1);

    // One whose enabling turns its own object off before anything started.
    auto& p = engine.CreateObject("p");
    engine.BeginBuild();
    auto& off = p.AddComponent<OffOnEnable>();
    off.Armed = true;
    auto& q = p.AddComponent<Recorder>("q");
    engine.EndBuild();
    engine.RunFrame();
    EXPECT_FALSE(p.ActiveInHierarchy());
    p.SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(q.Updates, 1) << "the component beside it started and updated";
}

// The threaded ads back ends: readiness on the run's clock, notifications
// from their own thread (announced to the main-thread queue, so a drain that
// waits for outstanding work sees them), the presenter's answer, and the
// failing mode.
#include "engine/core/MainThreadQueue.h"
#include "engine/services/AdsService.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace engine;

namespace {

// Shows ads through the simulated and the failing service and checks which notifications come, in
// which order and from which thread. Heard records them under a lock, because the services call it
// from their own thread while the test reads. A show takes two drains of the main-thread queue:
// the first brings the request to the presenter, the second waits for the finish after the test
// has answered.
struct Heard : AdsListener {
    std::mutex Mutex;
    std::vector<std::string> Events;
    std::vector<std::thread::id> Threads;
    void Add(std::string e) {
        std::lock_guard lock(Mutex);
        Events.push_back(std::move(e));
        Threads.push_back(std::this_thread::get_id());
    }
    void OnAdsReady(const std::string& p) override { Add("ready " + p); }
    void OnAdsError(const std::string&) override { Add("error"); }
    void OnAdsStart(const std::string& p) override { Add("start " + p); }
    void OnAdsFinish(const std::string& p, AdResult r) override { Add("finish " + p + " " + AdResultName(r)); }
    std::vector<std::string> Taken() {
        // Returns a copy made under the lock, so callers can go through it while more events
        // arrive.
        std::lock_guard lock(Mutex);
        return Events;
    }
    /// Without the ready lines, which come on their own wall-clock time.
    std::vector<std::string> Shows() {
        std::vector<std::string> out;
        for (auto& e : Taken())
            if (e.rfind("ready", 0) != 0) out.push_back(e);
        return out;
    }
};

// Keeps the callback instead of answering, so the test decides when a show ends and with what
// result.
struct HeldPresenter : AdPresenter {
    std::string Placement;
    bool ClosableAtOnce = false;
    std::function<void(AdResult)> Done;
    void Present(const std::string& placement, bool closableAtOnce, std::function<void(AdResult)> done) override {
        Placement = placement;
        ClosableAtOnce = closableAtOnce;
        Done = std::move(done);
    }
};

} // namespace

TEST(AdsServiceTest, SimulatedIsReadyAfterASecondOfTheRunAndNotifiesFromItsOwnThread) {
    MainThreadQueue main;
    // The service reads this variable through its clock, so assigning to it moves time. Starting
    // at 10 shows that the second is counted from Initialize: 10.9 is too early, 11.0 is enough.
    double now = 10;
    Heard heard;
    auto presenter = std::make_shared<HeldPresenter>();
    SimulatedAdsService ads(main, [&] { return now; }, "video", "rewardedVideo");
    ads.SetPresenter(presenter);
    EXPECT_FALSE(ads.IsReady("video")) << "before Initialize";
    ads.Initialize("0000000", &heard);
    now = 10.9;
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));
    now = 11.0;
    EXPECT_TRUE(ads.IsReady("rewardedVideo"));

    for (auto [placement, closable] : {std::pair{"rewardedVideo", false}, std::pair{"video", true}}) {
        SCOPED_TRACE(placement);
        // Events pile up over both rounds, so each round looks only at what was added after this
        // count.
        std::size_t before = heard.Shows().size();
        ads.Show(placement);
        // The presenter is reached through the queue, so its fields may be read only after this
        // drain.
        ASSERT_TRUE(main.DrainAll(5));
        EXPECT_EQ(presenter->Placement, placement);
        EXPECT_EQ(presenter->ClosableAtOnce, closable);
        ASSERT_TRUE(presenter->Done);
        presenter->Done(AdResult::Finished);
        ASSERT_TRUE(main.DrainAll(5)) << "the finish is outstanding work until it is delivered";
        auto shows = heard.Shows();
        ASSERT_EQ(shows.size(), before + 2);
        EXPECT_EQ(shows[before], std::string("start ") + placement);
        EXPECT_EQ(shows[before + 1], std::string("finish ") + placement + " finished");
    }
    for (auto& id : heard.Threads) EXPECT_NE(id, std::this_thread::get_id());

    // Once the listener is removed nothing reaches it.
    ads.RemoveListener();
    std::size_t count = heard.Taken().size();
    ads.Show("video");
    presenter->Done(AdResult::Skipped);
    ASSERT_TRUE(main.DrainAll(5));
    EXPECT_EQ(heard.Taken().size(), count);
}

TEST(AdsServiceTest, SimulatedWithoutAPresenterAndFailingModeEndInFailure) {
    MainThreadQueue main;
    {
        // Declared before the service and so destroyed after it: the listener outlives the service
        // that holds its address.
        Heard heard;
        SimulatedAdsService ads(main, [] { return 5.0; }, "video", "rewardedVideo");
        ads.Initialize("0000000", &heard);
        ads.Show("video"); // not ready yet: the clock has not moved
        ASSERT_TRUE(main.DrainAll(5));
        // A show that is not ready reports an error and a failed finish, but no start.
        EXPECT_EQ(heard.Shows(), (std::vector<std::string>{"error", "finish video failed"}));
    }
    {
        Heard heard;
        FailingAdsService ads(main);
        EXPECT_FALSE(ads.IsReady("video"));
        ads.Initialize("0000000", &heard);
        // This service does claim to be ready, so its shows get as far as a start before they
        // fail.
        EXPECT_TRUE(ads.IsReady("rewardedVideo"));
        ads.Show("rewardedVideo");
        ASSERT_TRUE(main.DrainAll(5));
        EXPECT_EQ(heard.Shows(), (std::vector<std::string>{"start rewardedVideo", "error", "finish rewardedVideo failed"}));
    }
    // Both services are gone by now, and neither may leave work counted that nobody will deliver.
    EXPECT_EQ(main.OutstandingWork(), 0);
}

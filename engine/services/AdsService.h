#pragma once
// The ads stand-in: initialisation with a game id, readiness per placement,
// show, consent metadata, and the four notifications an ads SDK sends (ready,
// error, start, finish with a result).
//
// The threaded back ends (simulated, fail) deliver every notification from
// their own thread, as real SDKs do, so the listener must queue its effects
// for the main thread. A notification that follows a main-thread call (the
// start and finish of a show) is announced to the main-thread queue as
// outstanding work, so a deterministic headless run still sees it in the
// same frame whatever the machine's speed.
//
// Desktop "simulated": placements are ready about a second (of the run's
// unscaled time) after Initialize; a show hands the advertisement to the
// game's presenter, which draws it and says how it ended. "fail": ready, but
// every show fails. "off" has no back end at all (the run holds none).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace engine {

class MainThreadQueue;

enum class AdResult { Failed, Skipped, Finished };

const char* AdResultName(AdResult result);

class AdsListener {
public:
    virtual ~AdsListener() = default;
    virtual void OnAdsReady(const std::string& placement) = 0;
    virtual void OnAdsError(const std::string& message) = 0;
    virtual void OnAdsStart(const std::string& placement) = 0;
    virtual void OnAdsFinish(const std::string& placement, AdResult result) = 0;
};

/// Draws a simulated advertisement (the game provides it: the engine knows
/// nothing of the game's panels). Called on the main thread.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    /// Shows the advertisement; `done` runs once, on the main thread, with
    /// Skipped or Finished when the player leaves it. `closableAtOnce`: an
    /// interstitial, which may be closed at any moment.
    virtual void Present(const std::string& placement, bool closableAtOnce, std::function<void(AdResult)> done) = 0;
};

class AdsService {
public:
    virtual ~AdsService() = default;
    /// Initialises with the game id and registers the listener.
    virtual void Initialize(const std::string& gameId, AdsListener* listener) = 0;
    /// No notification reaches the listener once this has returned.
    virtual void RemoveListener() = 0;
    virtual bool IsReady(const std::string& placement) = 0;
    virtual void Show(const std::string& placement) = 0;
    virtual void SetMetaData(const std::string& category, const std::string& key, const std::string& value) = 0;
    /// Only the simulated back end draws anything.
    virtual void SetPresenter(std::shared_ptr<AdPresenter>) {}
};

/// The base of the back ends that notify from their own thread.
class ThreadedAdsService : public AdsService {
public:
    explicit ThreadedAdsService(MainThreadQueue& mainThread);
    ~ThreadedAdsService() override;
    ThreadedAdsService(const ThreadedAdsService&) = delete;
    ThreadedAdsService& operator=(const ThreadedAdsService&) = delete;

    void Initialize(const std::string& gameId, AdsListener* listener) override;
    void RemoveListener() override;
    void SetMetaData(const std::string& category, const std::string& key, const std::string& value) override;

protected:
    /// Runs `notify` on the notification thread with the listener (if any),
    /// `delaySeconds` of wall time from now. `tracked`: announced to the
    /// main-thread queue as outstanding work until delivered.
    void Notify(std::function<void(AdsListener&)> notify, bool tracked, double delaySeconds = 0);
    bool Initialized() const { return _initialized; }

private:
    struct Item {
        std::chrono::steady_clock::time_point Due;
        std::function<void(AdsListener&)> Notify;
        bool Tracked;
    };
    void Loop();

    MainThreadQueue& _main;
    std::mutex _listenerMutex;
    AdsListener* _listener = nullptr;
    std::mutex _queueMutex;
    std::condition_variable _cv;
    std::deque<Item> _items;
    bool _stopping = false;
    std::atomic<bool> _initialized{false};
    std::thread _thread;
};

class SimulatedAdsService : public ThreadedAdsService {
public:
    static constexpr double READY_SECONDS = 1.0;

    /// `clock`: the run's unscaled seconds (read on the main thread).
    /// `interstitialPlacement`: the placement whose advertisement may be
    /// closed at once; `rewardedPlacement` the other one.
    SimulatedAdsService(MainThreadQueue& mainThread, std::function<double()> clock, std::string interstitialPlacement,
                        std::string rewardedPlacement);

    void Initialize(const std::string& gameId, AdsListener* listener) override;
    bool IsReady(const std::string& placement) override;
    void Show(const std::string& placement) override;
    void SetPresenter(std::shared_ptr<AdPresenter> presenter) override { _presenter = std::move(presenter); }

private:
    std::function<double()> _clock;
    std::string _interstitial;
    std::string _rewarded;
    double _initializedAt = 0;
    std::shared_ptr<AdPresenter> _presenter;
};

/// Ready, but every show fails (tests and trials of the failure path).
class FailingAdsService : public ThreadedAdsService {
public:
    using ThreadedAdsService::ThreadedAdsService;
    bool IsReady(const std::string&) override { return Initialized(); }
    void Show(const std::string& placement) override;
};

/// Answers set by the test, notifications delivered on the calling thread;
/// every call is recorded. A show starts at once; with AnswerLater its
/// finish waits until Answer().
class ScriptedAdsService : public AdsService {
public:
    bool Ready = true;
    /// Placements that are not ready even when Ready is set.
    std::vector<std::string> NotReady;
    AdResult Result = AdResult::Finished;
    bool AnswerLater = false;

    std::string GameId;
    int Initializations = 0;
    std::vector<std::string> Shows;
    std::vector<std::tuple<std::string, std::string, std::string>> MetaData;

    void Initialize(const std::string& gameId, AdsListener* listener) override;
    void RemoveListener() override { _listener = nullptr; }
    bool IsReady(const std::string& placement) override;
    void Show(const std::string& placement) override;
    void SetMetaData(const std::string& category, const std::string& key, const std::string& value) override {
        MetaData.emplace_back(category, key, value);
    }
    /// Ends the oldest show held back by AnswerLater with `result`; false
    /// when none is held.
    bool Answer(AdResult result);
    std::size_t Held() const { return _held.size(); }

private:
    AdsListener* _listener = nullptr;
    std::deque<std::string> _held;
};

} // namespace engine

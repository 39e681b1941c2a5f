/*
 * Delivers advertisement notifications to a listener, either from one dedicated thread or, in the
 * scripted back end, directly on the calling thread. In the threaded back ends, Show turns an
 * outcome into a few closures, Notify puts them in a queue sorted by due time, and Loop runs them
 * one after another. One mutex guards the queue and the stop flag, the other the listener pointer,
 * and Loop never holds both at once. A tracked item opens a unit of work on the main-thread queue
 * when it is queued and closes it after delivery or at shutdown.
 */
#include "engine/services/AdsService.h"

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

#include <algorithm>

namespace engine {

const char* AdResultName(AdResult result) {
    switch (result) {
    case AdResult::Failed: return "failed";
    case AdResult::Skipped: return "skipped";
    case AdResult::Finished: return "finished";
    }
    return "?";
}

// --- ThreadedAdsService --------------------------------------------------------

ThreadedAdsService::ThreadedAdsService(MainThreadQueue& mainThread) : _main(mainThread) {
    // Started in the body, once the mutexes, the queue and the condition variable exist, because
    // Loop uses them at once.
    _thread = std::thread([this] { Loop(); });
}

ThreadedAdsService::~ThreadedAdsService() {
    {
        std::lock_guard lock(_queueMutex);
        // Set under the queue mutex so that Loop cannot miss it between testing the flag and going
        // to sleep.
        _stopping = true;
    }
    _cv.notify_all();
    // Waits for a notification in progress; the members Loop uses must outlive the thread.
    _thread.join();
}

void ThreadedAdsService::Initialize(const std::string&, AdsListener* listener) {
    {
        std::lock_guard lock(_listenerMutex);
        _listener = listener;
    }
    _initialized = true;
}

// Must not be called from inside a notification: the delivering thread already holds this
// non-recursive mutex. Items still queued stay there, and Loop passes over their closures.
void ThreadedAdsService::RemoveListener() {
    // Delivery holds this lock: once it is ours, no notification is running.
    std::lock_guard lock(_listenerMutex);
    _listener = nullptr;
}

void ThreadedAdsService::SetMetaData(const std::string& category, const std::string& key, const std::string& value) {
    Log::Debug("[ADS] metadata {}.{} = {}", category, key, value);
}

void ThreadedAdsService::Notify(std::function<void(AdsListener&)> notify, bool tracked, double delaySeconds) {
    // Announced before the item becomes visible to Loop, so the matching PostAndEnd cannot come
    // first.
    if (tracked) _main.BeginWork();
    {
        std::lock_guard lock(_queueMutex);
        auto due = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(delaySeconds));
        // Kept in order of due time; equal times keep the order of the calls.
        auto at = std::find_if(_items.begin(), _items.end(), [&](const Item& i) { return i.Due > due; });
        // With items due at 3 s and 8 s, a new one due at 3 s goes between them.
        _items.insert(at, Item{due, std::move(notify), tracked});
    }
    // Needed even when the queue was not empty: Loop may be sleeping towards a later due time than
    // the new item's.
    _cv.notify_all();
}

void ThreadedAdsService::Loop() {
    std::unique_lock lock(_queueMutex);
    while (true) {
        if (_stopping) break;
        if (_items.empty()) {
            _cv.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < _items.front().Due) {
            // A wake-up proves nothing by itself: the loop starts over, since a stop or an earlier
            // item may have arrived meanwhile.
            _cv.wait_until(lock, _items.front().Due);
            continue;
        }
        // Taken out of the queue so that the lock can be released during the call; a listener may
        // then cause another Notify without deadlock.
        Item item = std::move(_items.front());
        _items.pop_front();
        lock.unlock();
        {
            std::lock_guard listenerLock(_listenerMutex);
            if (_listener) item.Notify(*_listener);
        }
        // Runs whether or not a listener was set, so each BeginWork gets its end.
        if (item.Tracked) _main.PostAndEnd([] {});
        lock.lock();
    }
    // Work announced and never delivered must not hold a drain waiting.
    for (auto& item : _items)
        if (item.Tracked) _main.PostAndEnd([] {});
    _items.clear();
}

// --- SimulatedAdsService -------------------------------------------------------

SimulatedAdsService::SimulatedAdsService(MainThreadQueue& mainThread, std::function<double()> clock,
                                         std::string interstitialPlacement, std::string rewardedPlacement)
    : ThreadedAdsService(mainThread), _clock(std::move(clock)), _interstitial(std::move(interstitialPlacement)),
      _rewarded(std::move(rewardedPlacement)) {}

void SimulatedAdsService::Initialize(const std::string& gameId, AdsListener* listener) {
    ThreadedAdsService::Initialize(gameId, listener);
    _initializedAt = _clock();
    // Readiness itself is read from the run's clock (so a seeded run repeats);
    // the notification only tells the log, from the SDK's thread.
    for (const std::string& placement : {_interstitial, _rewarded})
        Notify([placement](AdsListener& l) { l.OnAdsReady(placement); }, false, READY_SECONDS);
}

bool SimulatedAdsService::IsReady(const std::string&) {
    // The placement plays no part. Initialised at 12.5 on the run's clock, the service is ready
    // from 13.5 on.
    return Initialized() && _clock() - _initializedAt >= READY_SECONDS;
}

void SimulatedAdsService::Show(const std::string& placement) {
    if (!IsReady(placement)) {
        // A refused show reports an error and then a failed finish, without a start. Both have no
        // delay, so they arrive in the order of these calls.
        Notify([placement](AdsListener& l) { l.OnAdsError("placement " + placement + " is not ready"); }, true);
        Notify([placement](AdsListener& l) { l.OnAdsFinish(placement, AdResult::Failed); }, true);
        return;
    }
    if (!_presenter) {
        Notify([](AdsListener& l) { l.OnAdsError("the simulated advertisement has nothing to draw it"); }, true);
        Notify([placement](AdsListener& l) { l.OnAdsFinish(placement, AdResult::Failed); }, true);
        return;
    }
    // Queued before the presenter is called, so the start precedes the finish even if the
    // presenter answers immediately.
    Notify([placement](AdsListener& l) { l.OnAdsStart(placement); }, true);
    // The presenter answers from a frame of this run, while the run's
    // platform (and so this service) is alive.
    _presenter->Present(placement, placement == _interstitial, [this, placement](AdResult result) {
        Notify([placement, result](AdsListener& l) { l.OnAdsFinish(placement, result); }, true);
    });
}

// --- FailingAdsService ---------------------------------------------------------

void FailingAdsService::Show(const std::string& placement) {
    // Unlike a refused simulated show, this one starts first, then reports the error and the
    // failed finish.
    Notify([placement](AdsListener& l) { l.OnAdsStart(placement); }, true);
    Notify([placement](AdsListener& l) { l.OnAdsError("the show of " + placement + " failed (ads mode \"fail\")"); }, true);
    Notify([placement](AdsListener& l) { l.OnAdsFinish(placement, AdResult::Failed); }, true);
}

// --- ScriptedAdsService --------------------------------------------------------

void ScriptedAdsService::Initialize(const std::string& gameId, AdsListener* listener) {
    ++Initializations;
    GameId = gameId;
    _listener = listener;
}

bool ScriptedAdsService::IsReady(const std::string& placement) {
    // Ready set to false overrules the list. With Ready true and "a" in NotReady, "a" gives false
    // and "b" gives true.
    return Ready && std::find(NotReady.begin(), NotReady.end(), placement) == NotReady.end();
}

// Readiness is not consulted here: a show of a placement that is not ready is recorded and
// answered like the others.
void ScriptedAdsService::Show(const std::string& placement) {
    Shows.push_back(placement);
    // The advertisement starts at once; with AnswerLater it has not ended yet.
    if (_listener) _listener->OnAdsStart(placement);
    if (AnswerLater) {
        _held.push_back(placement);
        return;
    }
    if (_listener) _listener->OnAdsFinish(placement, Result);
}

bool ScriptedAdsService::Answer(AdResult result) {
    if (_held.empty()) return false;
    std::string placement = _held.front();
    // Copied and removed before the listener runs, so a Show or Answer made from OnAdsFinish finds
    // the queue already up to date.
    _held.pop_front();
    if (_listener) _listener->OnAdsFinish(placement, result);
    return true;
}

} // namespace engine

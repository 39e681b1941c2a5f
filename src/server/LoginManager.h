#pragma once
// The sign-in and sync sequence: seven steps on a SequenceAction, each ending
// by advancing the sequence itself (at once, from a reply, or from a popup's
// close). The sequence never stops early: a failure is reported and the next
// step follows.
//
//   1 ActivatePlatform   game services: sign in (or say there are none)
//   2 CheckLocalData     load or create the records; the clock from server time
//   3 InitializeServer   sign in to the game-manager server for a token
//   4 CheckServerData    reconcile the player record with the server's copy
//   5 PopulateDynamicData  user id, volume, token; the ads step
//   6 AskConsent         apply the stored answer or ask once
//   7 end
//
// The sequence knows nothing of the rooms above it: what they add to it (the
// ads service, the development aids) comes in through its hooks, filled by
// whoever owns those pieces. An empty hook is skipped.

#include "core/SequenceAction.h"
#include "engine/core/Object.h"
#include "server/SignInPrompts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tambrell {

class LoginManager : public engine::Component {
public:
    /// Starts a run; `onComplete` runs once after the last step. While a run
    /// is in progress a second call does not restart it: its completion joins
    /// the running run's.
    void DoLoginSequence(std::function<void()> onComplete, std::function<void()> onEverySequence = {});
    /// The options page's sign-in, mid-session: signs in with the game
    /// services only and, when that succeeds, runs the server steps (token,
    /// the server's copy of the player record merged into the held one).
    /// The local records are never reloaded: the held objects stay, with
    /// whatever is not stored yet. `onComplete` runs once either way; during
    /// a running sequence it joins that run's completion.
    void SignInServices(std::function<void()> onComplete);
    /// Applies a consent value to analytics and, through the ads step's
    /// consent hook, to ads.
    void SetConsent(bool isConsent);

    /// Runs in step 2 once the local records are loaded or created, before
    /// the clock and the server steps: what the run lays over the player's
    /// record (a start stage asked for on the command line).
    void SetAfterLocalData(std::function<void()> hook) { _afterLocalData = std::move(hook); }
    /// The ads step: `start` at the end of step 5 (the service starts once
    /// the player's records are in place), `consent` with every consent
    /// value applied.
    void SetAdsStep(std::function<void()> start, std::function<void(bool isConsent)> consent) {
        _startAds = std::move(start);
        _adsConsent = std::move(consent);
    }

    bool IsLoginSequence() const { return _isLoginSequence; }
    bool IsPlatformLogin() const;
    SequenceAction& Sequence() { return _sequence; }
    void SetPrompts(std::shared_ptr<SignInPrompts> prompts) { _prompts = std::move(prompts); }

private:
    void ActivatePlatform();
    void CheckLocalData();
    void InitializeServer();
    void CheckServerData();
    void PopulateDynamicData();
    void AskConsent();
    void End();
    /// After the mid-session server steps: the user id and token kept.
    void StoreSignIn();
    void RunCompletions();
    /// Runs a step; one that throws is logged and the sequence moves on.
    std::function<void()> Guard(const char* name, void (LoginManager::*step)());
    void Next();
    SignInPrompts& Prompts();

    SequenceAction _sequence;
    std::string _userId;
    std::string _serverToken;
    bool _isLoginSequence = false;
    std::vector<std::function<void()>> _completions;
    std::shared_ptr<SignInPrompts> _prompts;
    std::function<void()> _afterLocalData;
    std::function<void()> _startAds;
    std::function<void(bool)> _adsConsent;
};

} // namespace tambrell

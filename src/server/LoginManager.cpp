/*
 * Signs the player in and readies the records as a chain of steps. DoLoginSequence runs the full
 * chain at start, and SignInServices a short one from the options. Each step ends by calling Next,
 * at once or from its callback; a path that forgets it stalls the chain. The steps share _userId
 * and _serverToken, so their order matters: the account comes first, then the local records, the
 * server token and the server's profile. _isLoginSequence lets one run go at a time, and callers
 * that come during it wait in _completions.
 */
#include "server/LoginManager.h"

#include "core/AudioManager.h"
#include "core/Const.h"
#include "core/Manager.h"
#include "data/AnalyticsData.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Window.h"
#include "server/RequestManager.h"
#include "server/WireRecords.h"

#include <chrono>

namespace tambrell {
namespace {

// Milliseconds since the epoch of the system clock; it stands in for the server's time when that
// cannot be had.
std::int64_t DeviceNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const char* StatusName(engine::GameServices::SignInStatus s) {
    switch (s) {
    case engine::GameServices::SignInStatus::Success: return "Success";
    case engine::GameServices::SignInStatus::Canceled: return "Canceled";
    case engine::GameServices::SignInStatus::InternalError: return "InternalError";
    }
    // Reached only by a value outside the named ones, so a log line still has something to print.
    return "?";
}

} // namespace

SignInPrompts& LoginManager::Prompts() {
    // Made at first use when none is set, so the steps can ask for prompts without a null check.
    if (!_prompts) _prompts = std::make_shared<LoggingSignInPrompts>();
    return *_prompts;
}

// Asks the platform each time instead of keeping a flag, so the answer follows the account's
// present state. Without game services it is false.
bool LoginManager::IsPlatformLogin() const {
    auto& games = GetEngine().GetPlatform().Games;
    return games && games->IsAuthenticated();
}

void LoginManager::Next() { _sequence.NextSequence(); }

// Wraps a step for the sequence. The step is called through a Ref, so it does nothing once the
// manager is gone. An exception from the step's own call is logged and the chain moves on in its
// place, which means a step should throw only before it has called Next.
std::function<void()> LoginManager::Guard(const char* name, void (LoginManager::*step)()) {
    engine::Ref<LoginManager> self(this);
    return [self, name, step] {
        auto* login = self.Get();
        if (!login) return;
        try {
            (login->*step)();
        } catch (const std::exception& e) {
            // Never stop early: say what went wrong and go on.
            engine::Log::Error("sign-in step {} failed: {}", name, e.what());
            login->Next();
        }
    };
}

void LoginManager::DoLoginSequence(std::function<void()> onComplete, std::function<void()> onEverySequence) {
    // Queued before the check for a running chain, so a late caller is still answered when that
    // run ends. `onEverySequence` is different: only the call that starts the run hands it over.
    if (onComplete) _completions.push_back(std::move(onComplete));
    // A run in progress is not restarted (its pending callbacks would then
    // advance the new run out of order): the new caller waits for it.
    if (_isLoginSequence) return;
    _isLoginSequence = true;
    engine::Ref<LoginManager> self(this);
    _sequence.StartSequence(
        {Guard("ActivatePlatform", &LoginManager::ActivatePlatform),
         Guard("CheckLocalData", &LoginManager::CheckLocalData),
         Guard("InitializeServer", &LoginManager::InitializeServer),
         Guard("CheckServerData", &LoginManager::CheckServerData),
         Guard("PopulateDynamicData", &LoginManager::PopulateDynamicData),
         Guard("AskConsent", &LoginManager::AskConsent), Guard("End", &LoginManager::End)},
        [self] {
            if (auto* login = self.Get()) login->RunCompletions();
        },
        std::move(onEverySequence));
}

void LoginManager::RunCompletions() {
    // The list is taken out before the calls, because a completion may ask for another sign-in and
    // so add to _completions; adding to the list being walked would break the loop.
    auto completions = std::move(_completions);
    _completions.clear();
    for (auto& c : completions) c();
}

void LoginManager::SignInServices(std::function<void()> onComplete) {
    if (onComplete) _completions.push_back(std::move(onComplete));
    if (_isLoginSequence) return;
    auto games = GetEngine().GetPlatform().Games;
    auto* statics = DataStatic::GetInstance();
    // With nothing to sign in to, or already signed in, the completions run at once, so
    // `onComplete` can run before this method returns.
    if (!games || !statics || !statics->IsPlayServicesAvailable || IsPlatformLogin()) {
        RunCompletions();
        return;
    }
    // Set before the account prompt opens, so a second press while it is up joins this attempt
    // instead of starting another.
    _isLoginSequence = true;
    engine::Ref<LoginManager> self(this);
    games->Authenticate([self, games](engine::GameServices::SignInStatus status) {
        auto* login = self.Get();
        if (!login) return;
        engine::Log::Info("[LOGIN] game services sign-in from the options: {}", StatusName(status));
        if (!login->IsPlatformLogin()) {
            // Cleared by hand, since no chain was started and End will not run. It comes before
            // the completions, so one of them may try again.
            login->_isLoginSequence = false;
            login->RunCompletions();
            return;
        }
        // The account's e-mail serves as the user id; InitializeServer passes it on, and
        // StoreSignIn writes it into a record that has none.
        login->_userId = games->Email();
        login->_sequence.StartSequence(
            {login->Guard("InitializeServer", &LoginManager::InitializeServer),
             login->Guard("CheckServerData", &LoginManager::CheckServerData),
             login->Guard("StoreSignIn", &LoginManager::StoreSignIn), login->Guard("End", &LoginManager::End)},
            [self] {
                if (auto* l = self.Get()) l->RunCompletions();
            });
    });
}

void LoginManager::StoreSignIn() {
    auto* data = DataSelf::GetInstance();
    auto* manager = Manager::GetInstance();
    // Only an empty id is filled; a record that already names a user keeps that name even when
    // another account has signed in.
    if (data->User() && data->User()->UserId.empty() && !_userId.empty()) {
        data->User()->UserId = _userId;
        manager->PlayerPref->SaveTable<UserData>(true);
    }
    if (data->Device()) {
        data->Device()->ServerToken = _serverToken;
        manager->PlayerPref->SaveTable<DeviceData>(true);
    }
    Next();
}

// Applies the answer to analytics and, where a handler is set, to the ads. It does not touch the
// device record, so a caller that wants the answer kept has to store it.
void LoginManager::SetConsent(bool isConsent) {
    engine::Log::Info("Set User Consent: {}", isConsent ? "True" : "False");
    AnalyticsData::SetConsent(isConsent);
    if (_adsConsent) _adsConsent(isConsent);
}

// Step 1
void LoginManager::ActivatePlatform() {
    auto games = GetEngine().GetPlatform().Games;
    if (games) games->Activate();
    // A developer who asked for debug lines keeps them; a player's run writes
    // no diagnostic line from here on.
    if (engine::Log::Level() > engine::LogLevel::Debug) engine::Log::SetDiagnosticsEnabled(false);
    auto* statics = DataStatic::GetInstance();
    if (games && statics && statics->IsPlayServicesAvailable) {
        engine::Ref<LoginManager> self(this);
        games->Authenticate([self, games](engine::GameServices::SignInStatus status) {
            auto* login = self.Get();
            if (!login) return;
            login->_userId = games->Email();
            engine::Log::Info("[LOGIN] game services sign-in: {}, account: {}", StatusName(status), login->_userId);
            // A failed sign-in does not end the chain: the player is told, and the next step
            // follows from the prompt's callback. Later steps ask IsPlatformLogin again.
            if (login->IsPlatformLogin()) login->Next();
            else login->Prompts().ShowInfo("NotLoginPlayServices", [self] {
                if (auto* l = self.Get()) l->Next();
            });
        });
        return;
    }
    // An id left from an earlier run must not be given to the local record or to the server when
    // there is no account.
    _userId.clear();
    engine::Ref<LoginManager> self(this);
    Prompts().ShowInfo("NoPlayServices", [self] {
        if (auto* l = self.Get()) l->Next();
    });
}

// Step 2
void LoginManager::CheckLocalData() {
    auto* data = DataSelf::GetInstance();
    // Has to come before the test for a user: a record is created only when the device holds none,
    // and an earlier one without an id takes the current id.
    data->LoadDataFromDevice();
    if (!data->User()) data->CreateUser(_userId);
    else if (data->User()->UserId.empty()) data->User()->UserId = _userId; // stored with its next save
    // Runs once the user record exists but before the time is known, as the request for it goes
    // out below.
    if (_afterLocalData) _afterLocalData();
    engine::Ref<LoginManager> self(this);
    Manager::GetInstance()->Request->Post<TimeReturnData>(
        std::string(Const::UTILITY_GET_TIME), std::nullopt, [self](TimeReturnData reply) {
            auto* login = self.Get();
            if (!login) return;
            // Either clock will do to go on: a failed request falls back to the device's time, so
            // the game starts offline too.
            DataSelf::GetInstance()->CreateTime(reply.Error == 0 ? reply.timestamp : DeviceNowMs());
            login->Next();
        });
}

// Step 3
void LoginManager::InitializeServer() {
    auto* request = Manager::GetInstance()->Request;
    request->Initialize(_userId);
    // Signed out, the token is cleared both here and in the request manager, so one from an
    // earlier run is not used again. The chain goes on without it.
    if (!IsPlatformLogin()) {
        _serverToken.clear();
        request->SetServerToken("");
        Next();
        return;
    }
    engine::Ref<LoginManager> self(this);
    request->Post<TokenReturnData>(std::string(Const::AUTH_LOGIN), TokenRequestData(GetEngine().GetPlatform().Games->IdToken()),
                                   [self](TokenReturnData reply) {
                                       auto* login = self.Get();
                                       if (!login) return;
                                       login->_serverToken = reply.Error == 0 ? reply.token : std::string();
                                       // Handed over before Next, because the following step
                                       // already posts to the server. If the login fails the token
                                       // is empty and the chain still continues.
                                       Manager::GetInstance()->Request->SetServerToken(login->_serverToken);
                                       login->Next();
                                   });
}

// Step 4
void LoginManager::CheckServerData() {
    engine::Ref<LoginManager> self(this);
    auto* request = Manager::GetInstance()->Request;
    auto take = [self](const UserReturnData& reply) {
        auto* login = self.Get();
        if (!login) return;
        // The return value says whether the server still lacks the finished tutorial. The push
        // that follows is not waited for and its reply is ignored, so it cannot hold up the chain.
        bool pushTutorial = DataSelf::GetInstance()->SetUserDataFromServer(reply.UserId, reply.TutorialStatus,
                                                                           reply.LastPlaySeconds, login->_userId);
        if (pushTutorial) {
            // The card tutorial finishes on the device only; the server learns
            // of it here.
            Manager::GetInstance()->Request->Post<ReturnData>(std::string(Const::USER_SET_PROFILE),
                                                              UserRequestSetting().SetTutorialStatus().Build(),
                                                              [](ReturnData) {});
        }
    };
    auto warn = [](int code) {
        engine::Log::Warning("[CHECK SERVER DATA] Unexpected error when get data from server. Error:[{0}]", code);
    };
    request->Post<UserReturnData>(
        std::string(Const::USER_GET_PROFILE), std::nullopt, [self, take, warn](UserReturnData reply) {
            auto* login = self.Get();
            if (!login) return;
            if (reply.Error == 0) {
                take(reply);
                login->Next();
                return;
            }
            if (reply.Error != static_cast<int>(Error::Type::UserNotExist)) {
                warn(reply.Error);
                login->Next();
                return;
            }
            // The server has no record yet: send the device's, then read it back.
            auto data = UserRequestSetting().SetTutorialStatus().SetLastPlaySeconds().Build();
            // The id comes from the local record, which may hold an older id than the account
            // signed in now.
            data.UserId = DataSelf::GetInstance()->User()->UserId;
            Manager::GetInstance()->Request->Post<ReturnData>(
                std::string(Const::USER_SET_PROFILE), data, [self, take, warn](ReturnData) {
                    // The reply to the write is not looked at; the read that follows shows whether
                    // the server has the user now, and a failure there is logged.
                    if (!self) return;
                    Manager::GetInstance()->Request->Post<UserReturnData>(
                        std::string(Const::USER_GET_PROFILE), std::nullopt, [self, take, warn](UserReturnData again) {
                            auto* login = self.Get();
                            if (!login) return;
                            if (again.Error == 0) take(again);
                            else warn(again.Error);
                            login->Next();
                        });
                });
        });
}

// Step 5
void LoginManager::PopulateDynamicData() {
    auto* data = DataSelf::GetInstance();
    auto* manager = Manager::GetInstance();
    if (data->User()->UserId.empty() && !_userId.empty()) {
        data->User()->UserId = _userId;
        manager->PlayerPref->SaveTable<UserData>(false);
    }
    // The volume and window settings live in the device record, so they can be applied only now
    // that the local data has been loaded.
    manager->Audio->SyncVolume();
    // At start the window follows the record. The options page works the other way round and lets
    // the record follow the window.
    if (auto* window = GetEngine().GetWindow(); window && window->Fullscreen() != data->Device()->Fullscreen)
        window->ToggleFullscreen();
    // Put into the record before the save below, so the token of this run, or its absence, is what
    // gets stored.
    data->Device()->ServerToken = _serverToken;
    manager->PlayerPref->SaveTable<DeviceData>(true);
    if (_startAds) _startAds();
    Next();
}

// Step 6
void LoginManager::AskConsent() {
    auto* data = DataSelf::GetInstance();
    auto* statics = DataStatic::GetInstance();
    if (!statics->IsPlayServicesAvailable) {
        // Without game services the question is not asked and consent is
        // assumed, but an answer the player gave before is never overridden.
        if (!data->Device()->IsConsentData) data->Device()->IsConsentData = Const::DEFAULT_CONSENT; // stored with the next save
        SetConsent(*data->Device()->IsConsentData);
        Next();
        return;
    }
    if (data->Device()->IsConsentData) {
        SetConsent(*data->Device()->IsConsentData);
        Next();
        return;
    }
    engine::Ref<LoginManager> self(this);
    Prompts().AskConsent([self](bool answer, bool store) {
        auto* login = self.Get();
        if (!login) return;
        // An answer given without `store` holds for this run alone. The record stays unanswered,
        // so the question comes back at a later start unless an answer is stored by then.
        if (store) {
            DataSelf::GetInstance()->Device()->IsConsentData = answer;
            Manager::GetInstance()->PlayerPref->SaveTable<DeviceData>(true);
        }
        login->SetConsent(answer);
        login->Next();
    });
}

// Step 7
void LoginManager::End() {
    // Cleared before Next, which ends the chain and leads to the completions: one that asks for a
    // new sign-in must find no run in progress, or it would be queued with nothing left to call
    // it.
    _isLoginSequence = false;
    Next();
}

} // namespace tambrell

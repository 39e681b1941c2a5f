#pragma once
// The developer test panels (shown only with `--dev`): each button exercises
// one service by hand. The popups panel opens each shared popup with sample
// texts and logs what its buttons do; the requests panel sends the time and
// profile requests and logs their replies; the ads panel asks the game's
// ads service for each kind of advertisement and shows what became of them.

#include "engine/core/Object.h"

#include <string>

namespace engine {
class Label;
}

namespace tambrell {

/// The base of the test panels.
class UnitTestBase : public engine::Component {};

/// A placeholder panel.
class UnitTestPlayerPref : public engine::Component {};

/// Shows an advertisement of each kind through the game's ads service, with
/// no callbacks, as the game's own callers would (the simulated service
/// draws its card; with ads off, the rewarded show gives the no-fill notice).
class UnitTestAds : public UnitTestBase {
public:
    /// What became of the shows so far, kept fresh every frame (set in the scene).
    engine::Ref<engine::Label> Status;

    void ShowInterstitialAds();
    void ShowRewardedAds();
    /// The status line: ads on or off, one showing, and the outcomes by kind.
    static std::string Describe();

protected:
    void OnUpdate() override;
};

class UnitTestPopup : public UnitTestBase {
public:
    void ShowPopupInfo();
    void ShowPopupSelection();
    void ShowPopupNotification();
    void ShowPopupConflict();
};

class UnitTestRequest : public UnitTestBase {
public:
    /// Four time requests in a row: two without an answer, then two that log
    /// the server's time.
    void GameTime();
    /// Two profile requests that log the player's id (empty on an error).
    void GetUserData();
};

} // namespace tambrell

#pragma once
// The developer test panels (shown only with `--dev`): each button exercises
// one service by hand. The popups panel opens each shared popup with sample
// texts and logs what its buttons do; the requests panel sends the time and
// profile requests and logs their replies. (The ads and the gacha prize
// panels are not built yet: their services are not in the game yet.)

#include "engine/core/Object.h"

namespace tambrell {

/// The base of the test panels.
class UnitTestBase : public engine::Component {};

/// A placeholder panel.
class UnitTestPlayerPref : public engine::Component {};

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

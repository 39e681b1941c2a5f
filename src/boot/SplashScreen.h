#pragma once
// The splash scene's controller: fades the background and logo in, runs the
// boot chain (Manager assets -> player data -> static data) strictly one step
// after another, and once both are done fades out and loads the game scene.
//
// A boot step that fails shows a plain built-in message on the splash with
// Retry and Quit (translations may not be loaded yet, so it does not use
// them). Retry forgets the keys that gave nothing and runs the chain again
// from the failed step.

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

#include <functional>
#include <string>
#include <vector>

namespace tambrell {

class SplashScreen : public engine::Component {
public:
    // Set in the scene.
    engine::Ref<engine::SceneObject> LogViewer;
    engine::Ref<engine::Image> Background;
    engine::Ref<engine::Image> Logo;
    float BackgroundFadeInDuration = 1;
    float LogoFadeInDuration = 1.5f;
    float ShowDuration = 1.5f;
    float FadeOutDuration = 1;

    bool IsDone() const { return _isDone; }
    bool HasFailed() const { return _failed; }
    /// What the failure message says ("Loading the game's data failed ...").
    const std::string& FailureText() const { return _failureText; }
    void Retry();
    void Quit();

    /// The names of the boot steps, in order (for logs and tests).
    static const std::vector<std::string>& StepNames();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Task<void> BootChainAsync();
    engine::Routine SplashRoutine();
    void ShowFailure(const std::string& step, const std::string& reason, const std::vector<std::string>& keys);
    void HideFailure();

    bool _isDone = false;
    bool _failed = false;
    bool _chainRunning = false;
    int _nextStep = 0;
    std::string _failureText;
    engine::Ref<engine::SceneObject> _failurePanel;
    engine::Ref<engine::Button> _retryButton;
    engine::Ref<engine::Button> _quitButton;
};

} // namespace tambrell

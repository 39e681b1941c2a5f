#pragma once
// Base of the one screen controller of a scene: registers itself as the
// current screen and, when its start step runs, sets the frame-rate policy.

#include "engine/core/Object.h"
#include "engine/routine/Task.h"

namespace tambrell {

class ScreenBase : public engine::Component {
public:
    /// The screen controller created last (null once it is gone).
    static ScreenBase* GetInstance() { return s_instance.Get(); }
    bool IsInitialize() const { return _isInitialize; }

protected:
    void OnCreate() override { s_instance = engine::Ref<ScreenBase>(this); }
    /// Marks the screen initialised, switches vertical sync off and targets
    /// 60 frames per second.
    virtual engine::Task<void> StartAsync();

private:
    static inline engine::Ref<ScreenBase> s_instance;
    bool _isInitialize = false;
};

} // namespace tambrell

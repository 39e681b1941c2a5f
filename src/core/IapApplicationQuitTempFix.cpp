#include "core/IapApplicationQuitTempFix.h"

#include "engine/core/Engine.h"

namespace tambrell {

void IapApplicationQuitTempFix::OnCreate() {
    if (!s_instance) {
        s_instance = engine::Ref<IapApplicationQuitTempFix>(this);
        Owner().KeepAcrossScenes();
    } else if (s_instance.Get() != this) {
        GetEngine().Destroy(&Owner());
    }
}

void IapApplicationQuitTempFix::OnDestroy() {
    if (s_instance.Get() != this) return;
    s_instance.Reset();
    // On the desktop the process ends by leaving the main loop, which runs
    // every teardown; ending it from here would skip them.
    if (auto& device = GetEngine().GetPlatform().Device) device->ExitProcess(0);
    else GetEngine().RequestQuit();
}

} // namespace tambrell

#pragma once
// Ends the game cleanly when it is destroyed: the first copy is kept across
// scenes; a second copy (its scene loaded again) destroys itself.

#include "engine/core/Object.h"

namespace tambrell {

class IapApplicationQuitTempFix : public engine::Component {
public:
    static IapApplicationQuitTempFix* Instance() { return s_instance.Get(); }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    static inline engine::Ref<IapApplicationQuitTempFix> s_instance;
};

} // namespace tambrell

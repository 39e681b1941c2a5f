#pragma once
// A locked picture on a button that can be pressed only while unlocked.

#include "ui/LockedImage.h"

namespace engine {
class Button;
}

namespace tambrell {

class LockedButton : public LockedImage {
public:
    engine::Ref<engine::Button> Button;

    void SetLocked(bool isLocked) override;
};

} // namespace tambrell

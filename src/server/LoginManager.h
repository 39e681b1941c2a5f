#pragma once
// The sign-in and sync sequence. Not built yet beyond its sequencer: the
// seven steps come with the server work.

#include "core/SequenceAction.h"
#include "engine/core/Object.h"

namespace tambrell {

class LoginManager : public engine::Component {
public:
    SequenceAction& Sequence() { return _sequence; }

private:
    SequenceAction _sequence;
};

} // namespace tambrell

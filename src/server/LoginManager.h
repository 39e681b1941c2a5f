#pragma once
// The sign-in and sync sequence, run on a SequenceAction.
//
// Built so far: the local path of the records step (load both records from
// the local store, create a new player when none is stored). Signing in with
// the game services, the server clock, the server sign-in, reconciling with
// the server's copy, the token and ads, and the consent question come with
// the server work.

#include "core/SequenceAction.h"
#include "engine/core/Object.h"

#include <functional>

namespace tambrell {

class LoginManager : public engine::Component {
public:
    /// Runs the sequence; `onComplete` runs once when it has finished.
    void DoLoginSequence(std::function<void()> onComplete);
    SequenceAction& Sequence() { return _sequence; }

private:
    void LoadOrCreateRecords();

    SequenceAction _sequence;
};

} // namespace tambrell

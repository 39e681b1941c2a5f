#pragma once
// Engine-internal: Bullet's discrete dynamics world, with two passes that do
// only what changes something on our tables:
// - no predictive contacts pass when no body asks for continuous collision
//   (none of ours do: the swept test after each internal step stops
//   pass-through instead). That pass integrates every awake body once more per
//   internal step only to find no body over its motion threshold; what it
//   leaves behind (no predictive manifolds, every hit fraction at 1) is kept,
//   so the step is the same.
// - the unconstrained motion pass, which damps and predicts every dynamic
//   body, asleep or not, on every internal step. Most of a table's balls are
//   asleep most of the time: their velocities are zero (damping leaves them
//   as they are) and their pose has not changed (the prediction comes out
//   as the last one). Each body's last prediction is kept with what it was
//   made from, and reused only when all of that is the same to the bit.

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::bullet {

class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar timeStep) override;
    void predictUnconstraintMotion(btScalar timeStep) override;

private:
    /// A body's last prediction and its inputs, by its place in the
    /// non-static list (checked against the body, as the list changes).
    struct Prediction {
        const btRigidBody* Body = nullptr;
        btTransform From;
        btVector3 Linear, Angular;
        btScalar Step = 0;
        btTransform To;
    };
    std::vector<Prediction> _predictions;
};

} // namespace engine::bullet

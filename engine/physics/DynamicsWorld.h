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
// - the bounding boxes, which Bullet asks of each awake object's shape twice
//   (at its pose and at its predicted one) through virtual calls. A plain
//   sphere's box is its centre give or take its radius; it is worked out
//   here with the same arithmetic, and every other shape asks Bullet.
// - the integration after the solver, which moves each awake body by its
//   velocities exactly as the prediction before the solver did. A body the
//   solver left alone (nothing it touched pushed it: nine in ten bodies on
//   a busy table, internal step after internal step) has the same pose and
//   velocities as then, so the prediction is its new pose; it is reused
//   under the same rule. Bodies with continuous
//   collision, or a world with speculative restitution, take Bullet's own
//   integration.

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::bullet {

class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void updateAabbs() override;

protected:
    void createPredictiveContacts(btScalar timeStep) override;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;

private:
    /// Whether some body asks for Bullet's continuous collision.
    bool AnyContinuous() const;
    /// What Bullet's damping scales a velocity by over `timeStep`: a power
    /// worked out once per damping and step, not twice per body.
    btScalar DampingFactor(btScalar damping, btScalar timeStep);

    struct KeptFactor {
        bool Used = false;
        btScalar Damping = 0, Step = 0, Factor = 1;
    };
    /// A table's bodies share one or two drags (linear and angular, the
    /// same on every ball).
    static constexpr int FACTORS = 4;
    KeptFactor _factors[FACTORS];
    int _nextFactor = 0;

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

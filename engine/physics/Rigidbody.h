#pragma once
// A body moved by physics. Its shape is made of the solid colliders on the
// same object; its pose is the object's world position and rotation. After
// every fixed step the body's pose is written to the object; moving the object
// (or calling SetPosition) teleports a dynamic body, and moves a kinematic one
// smoothly over the next fixed step, pushing what it meets.
//
// Units: metres-like world units, seconds, kilograms-like mass.

#include "engine/core/Object.h"

#include <cstdint>
#include <memory>

class btRigidBody;
class btCollisionShape;

namespace engine {

class PhysicsWorld;

class Rigidbody : public Component {
public:
    enum class ForceMode {
        /// Continuous force (mass-dependent), spread over the next fixed step.
        Force,
        /// Continuous acceleration (mass-independent), over the next fixed step.
        Acceleration,
        /// Instant change of momentum (mass-dependent).
        Impulse,
        /// Instant change of velocity (mass-independent).
        VelocityChange,
    };

    /// Bits for SetConstraints: axes along or about which the body may not move.
    enum Constraint : unsigned {
        FreezePositionX = 1u << 0,
        FreezePositionY = 1u << 1,
        FreezePositionZ = 1u << 2,
        FreezeRotationX = 1u << 3,
        FreezeRotationY = 1u << 4,
        FreezeRotationZ = 1u << 5,
        FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    };

    static constexpr float DEFAULT_SLEEP_LINEAR = 0.1f;
    static constexpr float DEFAULT_SLEEP_ANGULAR = 0.2f;

    Rigidbody();
    ~Rigidbody() override;

    float Mass() const { return _mass; }
    /// Mass above 0; anything else is refused (logged, old mass kept).
    void SetMass(float mass);

    /// Linear drag: without other forces the speed falls as exp(-Drag * t),
    /// whatever the step length.
    float Drag() const { return _drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);

    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool use);

    /// A kinematic body is moved by the game only (through its object's
    /// transform); it pushes dynamic bodies and is not pushed.
    bool IsKinematic() const { return _kinematic; }
    void SetKinematic(bool kinematic);

    unsigned Constraints() const { return _constraints; }
    void SetConstraints(unsigned constraints);

    Vec3 Velocity() const;
    /// Setting a non-zero velocity wakes the body.
    void SetVelocity(Vec3 velocity);
    /// Radians per second about each world axis.
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 velocity);

    /// World pose of the body: its object's pose.
    Vec3 Position() const;
    Quat Rotation() const;
    /// Teleports the body and its object now. The sleep state is kept, so a
    /// body placed and then put to sleep stays asleep where it was put.
    void SetPosition(Vec3 position);
    void SetRotation(Quat rotation);

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// Force applied at a world point: also turns the body.
    void AddForceAtPosition(Vec3 force, Vec3 point, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddImpulse(Vec3 impulse) { AddForce(impulse, ForceMode::Impulse); }
    void AddImpulseAtPosition(Vec3 impulse, Vec3 point) { AddForceAtPosition(impulse, point, ForceMode::Impulse); }
    /// A blast at `center`: pushes the body away from a point `upwardsModifier`
    /// below the centre (so the blast lifts what it pushes), with the full
    /// `force` at the centre falling linearly to nothing at `radius` (beyond it,
    /// nothing; a radius of 0 means the full force at any distance).
    void AddExplosionForce(float force, Vec3 center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    /// A body whose linear and angular speeds stay below these for a while
    /// (2 s) falls asleep: it stops simulating until touched or woken.
    void SetSleepThresholds(float linear, float angular);
    float SleepLinearThreshold() const { return _sleepLinear; }
    float SleepAngularThreshold() const { return _sleepAngular; }
    bool IsSleeping() const;
    void WakeUp();
    /// Puts the body to sleep now, with its velocities and pending forces zeroed. A
    /// body touching an awake one is woken again by the simulation.
    void Sleep();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider;

    void ApplyDamping();
    void ApplyFactors();
    void ApplySleepThresholds();

    PhysicsWorld* _world = nullptr;
    std::unique_ptr<btRigidBody> _body;
    /// Shape made for this body when its colliders need a compound.
    std::unique_ptr<btCollisionShape> _compound;
    /// Forces waiting for the next fixed step (applied in each internal step).
    Vec3 _force{0};
    Vec3 _torque{0};
    float _mass = 1;
    float _drag = 0;
    float _angularDrag = 0.05f;
    float _sleepLinear = DEFAULT_SLEEP_LINEAR;
    float _sleepAngular = DEFAULT_SLEEP_ANGULAR;
    unsigned _constraints = 0;
    bool _useGravity = true;
    bool _kinematic = false;
};

} // namespace engine

#pragma once
// The physics world of one Engine: bodies, colliders, the layer matrix, the
// fixed step and the queries.
//
// One fixed step (Step, called by the engine once per fixed step):
//   1. bring the world up to date: colliders and bodies added, changed or
//      going away (objects waiting for destruction leave before the step),
//      objects the game moved (teleports, kinematic targets), layer changes
//   2. internal steps of at most MaxSubstep() each; after each one, a swept
//      test catches fast bodies that would pass through a surface (they are put
//      back at the point of impact with their velocity, so the next internal
//      step bounces them), and contacts and trigger overlaps are collected
//   3. body poses are written to their objects
//   4. contact and trigger events go to the CollisionListener components of
//      both objects, outside the simulation
// The engine takes no fixed step while the step or the time scale is 0.

#include "engine/math/Math.h"
#include "engine/physics/PhysicsQuery.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace engine {

class Collider;
class Engine;
class Rigidbody;
class SceneObject;

class PhysicsWorld {
public:
    static constexpr int LAYER_COUNT = 32;
    static constexpr std::uint32_t ALL_LAYERS = 0xFFFFFFFFu;
    /// Longest internal step. Rebounds keep their speed at any length (only
    /// touching contacts are solved, and overlap is undone apart from the
    /// velocities) and the swept test stops pass-through at any length, so
    /// this is set by cost: a 0.12 s fixed step with 60 balls in motion costs
    /// about 1 ms in 8 internal steps, and 4.5 ms in 24 steps of 1/200 s.
    static constexpr double DEFAULT_MAX_SUBSTEP = 1.0 / 60.0;
    static constexpr float INFINITE_DISTANCE = std::numeric_limits<float>::infinity();

    /// The world of `engine` (Engine::Physics): made on first use and owned
    /// by the engine, it goes when the engine does.
    static PhysicsWorld& Of(Engine& engine);

    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec3 Gravity() const;
    void SetGravity(Vec3 gravity);

    /// Whether colliders on layers a and b touch (both ways). Layers outside
    /// 0..31 are refused with a logged error.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool IsLayerCollisionIgnored(int a, int b) const;
    /// Layers that layer `layer` collides with (bit n = layer n).
    std::uint32_t LayerCollisionMask(int layer) const;

    double MaxSubstep() const { return _maxSubstep; }
    /// Longest internal step; values not above 0 are refused.
    void SetMaxSubstep(double seconds);

    /// Sphere-box and sphere-cylinder contacts solved in closed form instead of
    /// by Bullet's general convex search (the same shapes and, within its
    /// precision, the same contacts, at a fraction of the cost). On by
    /// default; off gives the general path back, to compare against it.
    /// Takes effect from the next step.
    void SetClosedFormSphereContacts(bool on);
    bool ClosedFormSphereContacts() const { return _closedFormSphereContacts; }

    /// One fixed step of `step` seconds of game time. Steps not above 0 (or not
    /// finite) do nothing.
    void Step(double step);

    // --- queries (they see the objects where the game has put them) ------------
    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = INFINITE_DISTANCE,
                 const QueryFilter& filter = {});
    /// Every collider along the ray, nearest first (one hit per collider).
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = INFINITE_DISTANCE,
                                       const QueryFilter& filter = {});
    /// Sweeps a sphere; colliders it already overlaps at the origin are skipped.
    bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                    float maxDistance = INFINITE_DISTANCE, const QueryFilter& filter = {});
    /// Colliders that truly overlap the volume (touching is not overlapping).
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, const QueryFilter& filter = {});
    /// The first of `centres` where OverlapSphere(centre, radius, filter)
    /// would find nothing, or centres.size() when every one is taken. The
    /// world is brought up to date once for all of them, not once a centre:
    /// a search for a free spot asks dozens in a row.
    std::size_t FirstClearSphere(const std::vector<Vec3>& centres, float radius, const QueryFilter& filter = {});
    std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation = Quat(1, 0, 0, 0),
                                      const QueryFilter& filter = {});

    struct Stats {
        std::uint64_t Steps = 0;
        int LastSubsteps = 0;
        /// Fast bodies the swept test put back at their point of impact.
        std::uint64_t SweptCatches = 0;
        int Bodies = 0;
        int Colliders = 0;
        int ContactPairs = 0;
    };
    const Stats& GetStats() const { return _stats; }

    // --- used by the physics components ----------------------------------------
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    /// Shapes, trigger flags or kinematic state of the object's physics changed.
    void MarkDirty(SceneObject& object);
    void Teleport(Rigidbody& body, Vec3 position, Quat rotation);

    // Internal to the world's implementation.
    struct Impl;
    struct Actor;

private:
    friend class Engine;
    explicit PhysicsWorld(Engine& engine);

    bool _closedFormSphereContacts = true;

    std::unique_ptr<Impl> _impl;
    double _maxSubstep = DEFAULT_MAX_SUBSTEP;
    Stats _stats;
};

} // namespace engine

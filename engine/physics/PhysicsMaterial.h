#pragma once
// Surface properties of a collider: friction and bounce, and how two surfaces
// that meet combine theirs.

namespace engine {

struct PhysicsMaterial {
    /// How a pair's value is formed from the two surfaces' values. When the two
    /// surfaces ask for different rules, the one later in this list wins.
    enum class Combine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

    /// Friction while sliding (0 = ice, about 1 = rubber on concrete).
    float DynamicFriction = 0.6f;
    /// Friction while the surfaces do not slide against each other.
    float StaticFriction = 0.6f;
    /// 0 = no rebound, 1 = the rebound keeps the whole normal speed.
    float Bounciness = 0;
    Combine FrictionCombine = Combine::Average;
    Combine BounceCombine = Combine::Average;

    /// The pair's value of one property, by the winning rule of the two.
    static float CombineValues(float a, Combine modeA, float b, Combine modeB);
    /// Combined friction (dynamic or static) and bounce of two surfaces.
    static float CombinedDynamicFriction(const PhysicsMaterial& a, const PhysicsMaterial& b);
    static float CombinedStaticFriction(const PhysicsMaterial& a, const PhysicsMaterial& b);
    static float CombinedBounciness(const PhysicsMaterial& a, const PhysicsMaterial& b);

    bool operator==(const PhysicsMaterial&) const = default;
};

} // namespace engine

#pragma once
// Surface properties of a collider: friction and bounce, and how two surfaces
// that meet combine theirs.

#include <algorithm>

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

// Defined here, not in a source file of their own: every new contact point
// asks for all three, and a call across files costs more than the rule.

inline float PhysicsMaterial::CombineValues(float a, Combine modeA, float b, Combine modeB) {
    switch (std::max(modeA, modeB)) {
    case Combine::Minimum: return std::min(a, b);
    case Combine::Multiply: return a * b;
    case Combine::Maximum: return std::max(a, b);
    case Combine::Average: break;
    }
    return (a + b) * 0.5f;
}

inline float PhysicsMaterial::CombinedDynamicFriction(const PhysicsMaterial& a, const PhysicsMaterial& b) {
    return CombineValues(a.DynamicFriction, a.FrictionCombine, b.DynamicFriction, b.FrictionCombine);
}

inline float PhysicsMaterial::CombinedStaticFriction(const PhysicsMaterial& a, const PhysicsMaterial& b) {
    return CombineValues(a.StaticFriction, a.FrictionCombine, b.StaticFriction, b.FrictionCombine);
}

inline float PhysicsMaterial::CombinedBounciness(const PhysicsMaterial& a, const PhysicsMaterial& b) {
    return CombineValues(a.Bounciness, a.BounceCombine, b.Bounciness, b.BounceCombine);
}

} // namespace engine

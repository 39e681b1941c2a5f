#include "engine/physics/PhysicsMaterial.h"

#include <algorithm>

namespace engine {

float PhysicsMaterial::CombineValues(float a, Combine modeA, float b, Combine modeB) {
    switch (std::max(modeA, modeB)) {
    case Combine::Minimum: return std::min(a, b);
    case Combine::Multiply: return a * b;
    case Combine::Maximum: return std::max(a, b);
    case Combine::Average: break;
    }
    return (a + b) * 0.5f;
}

float PhysicsMaterial::CombinedDynamicFriction(const PhysicsMaterial& a, const PhysicsMaterial& b) {
    return CombineValues(a.DynamicFriction, a.FrictionCombine, b.DynamicFriction, b.FrictionCombine);
}

float PhysicsMaterial::CombinedStaticFriction(const PhysicsMaterial& a, const PhysicsMaterial& b) {
    return CombineValues(a.StaticFriction, a.FrictionCombine, b.StaticFriction, b.FrictionCombine);
}

float PhysicsMaterial::CombinedBounciness(const PhysicsMaterial& a, const PhysicsMaterial& b) {
    return CombineValues(a.Bounciness, a.BounceCombine, b.Bounciness, b.BounceCombine);
}

} // namespace engine

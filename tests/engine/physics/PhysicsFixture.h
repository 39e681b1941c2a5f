#pragma once
// A headless engine with an empty scene and helpers that build the few kinds of
// objects the physics tests shoot at.
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

namespace physics_test {

using namespace engine;

/// Friction-free, fully elastic: rebounds keep the whole speed.
inline PhysicsMaterial Elastic() {
    PhysicsMaterial m;
    m.DynamicFriction = m.StaticFriction = 0;
    m.Bounciness = 1;
    m.BounceCombine = PhysicsMaterial::Combine::Maximum;
    m.FrictionCombine = PhysicsMaterial::Combine::Minimum;
    return m;
}

inline EngineConfig HeadlessConfig(double frameTime) {
    EngineConfig config;
    config.FixedFrameTime = frameTime;
    return config;
}

class PhysicsFixture : public ::testing::Test {
protected:
    explicit PhysicsFixture(double frameTime = 1.0 / 60.0) : engine(HeadlessConfig(frameTime)) {}

    void SetUp() override {
        engine.RegisterScene(0, {"Table", [](Scene&) {}, {}});
        engine.LoadScene(0);
        world = &PhysicsWorld::Of(engine);
    }

    SceneObject& Ball(Vec3 position, float radius = 0.25f, const PhysicsMaterial& material = Elastic()) {
        auto& o = engine.CreateObject("ball");
        o.GetTransform().LocalPosition = position;
        auto& c = o.AddComponent<SphereCollider>(radius);
        c.SetMaterial(material);
        auto& b = o.AddComponent<Rigidbody>();
        b.SetAngularDrag(0);
        return o;
    }

    SceneObject& Wall(Vec3 position, Vec3 size, const PhysicsMaterial& material = Elastic()) {
        auto& o = engine.CreateObject("wall");
        o.GetTransform().LocalPosition = position;
        o.AddComponent<BoxCollider>(size).SetMaterial(material);
        return o;
    }

    SceneObject& Pad(Vec3 position, float radius, float height, const PhysicsMaterial& material = Elastic()) {
        auto& o = engine.CreateObject("pad");
        o.GetTransform().LocalPosition = position;
        o.AddComponent<CylinderCollider>(radius, height).SetMaterial(material);
        return o;
    }

    static Rigidbody& Body(SceneObject& o) { return *o.GetComponent<Rigidbody>(); }

    void Steps(int n, double step) {
        for (int i = 0; i < n; ++i) world->Step(step);
    }

    Engine engine;
    PhysicsWorld* world = nullptr;
};

} // namespace physics_test

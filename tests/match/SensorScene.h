// A game scene small enough to read: a world, avatars with bodies and solid
// boxes, trigger areas named like the station's objects, and a fixed step
// that moves the local avatar through the real physics, as the avatar's
// input does.

#pragma once

#include <memory>
#include <set>
#include <string>

#include "common/Math.h"
#include "core/EventManager.h"
#include "engine/bodies/Collider2D.h"
#include "engine/bodies/Physics2D.h"
#include "engine/bodies/RigidBody2D.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "match/SensedPlayer.h"
#include "match/SensorTaskQuery.h"
#include "match/World.h"

namespace vexor::match::testing {

struct Avatar final : engine::Behaviour, SensedPlayer {
    bool alive = true;
    bool vexor = false;
    bool venting = false;
    bool current = false;
    // World units per second, applied on every fixed step.
    Vec2 velocity;

    bool IsAlive() const override { return alive; }
    bool IsVexor() const override { return vexor; }
    bool IsVenting() const override { return venting; }
    bool GetIsCurrentPlayer() const override { return current; }

  protected:
    void FixedUpdate() override {
        if (velocity == Vec2{})
            return;
        auto* body = GetComponent<engine::RigidBody2D>();
        body->SetVelocity(velocity);
        engine::Physics2D::Current().Simulate(static_cast<float>(engine::Engine::kFixedDeltaTime));
        body->SetVelocity({});
    }
};

struct Tasks final : engine::Behaviour, SensorTaskQuery {
    std::set<int> open;
    std::set<int> fixes;

    bool IsOpenTaskObject(std::int32_t number) const override { return open.contains(number); }
    bool IsOpenSabotageFix(std::int32_t number) const override { return fixes.contains(number); }
};

class SensorScene {
  public:
    // Avatars pass through each other, as on the map.
    static constexpr int kPlayersLayer = 9;

    SensorScene() {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        core::EventManager::Make();
        engine::Physics2D::Current().IgnoreLayerCollision(kPlayersLayer, kPlayersLayer);
        world = app.GetEngine().CreateNode("World");
        world->AddComponent<World>();
    }
    ~SensorScene() {
        app.GetEngine().DestroyAllNodes();
        engine::Settings::SetCurrent(nullptr);
    }
    SensorScene(const SensorScene&) = delete;
    SensorScene& operator=(const SensorScene&) = delete;

    // "Player" + number under the world: a dynamic body with a solid box at
    // its feet, like the avatars of the map.
    Avatar& AddAvatar(int number, Vec2 at) {
        engine::Node* node = world->CreateChild("Player" + std::to_string(number));
        node->SetLocalPosition({at.x, at.y, 0});
        node->SetLayer(kPlayersLayer);
        node->AddComponent<engine::RigidBody2D>();
        node->AddComponent<engine::BoxCollider2D>()->size = {0.5f, 0.5f};
        return *node->AddComponent<Avatar>();
    }

    // A trigger circle, as the map's objects have.
    engine::Collider2D& AddTrigger(const std::string& name, Vec2 at, float radius = 0.5f) {
        engine::Node* node = world->CreateChild(name);
        node->SetLocalPosition({at.x, at.y, 0});
        auto* circle = node->AddComponent<engine::CircleCollider2D>();
        circle->radius = radius;
        circle->isTrigger = true;
        return *circle;
    }

    // Lets the physics see what was placed, without moving anyone.
    void Settle() {
        engine::Physics2D::Current().Simulate(static_cast<float>(engine::Engine::kFixedDeltaTime));
    }

    engine::TestApplication app;
    engine::Node* world = nullptr;
};

}  // namespace vexor::match::testing

#include "match/PlayerSensor.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "common/Log.h"
#include "content/Names.h"
#include "core/EntityType.h"
#include "core/EventData.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/StringEx.h"
#include "engine/bodies/Collider2D.h"
#include "match/SensedPlayer.h"
#include "match/SensorTaskQuery.h"
#include "match/World.h"

namespace vexor::match {

namespace {

namespace names = content::names;
using core::EntityType;
using core::StringEx;

constexpr std::string_view kPlayerPrefix = "Player";
constexpr std::string_view kDeadBodyPrefix = "DeadBody";
// Scenery the sensor brushes against everywhere; never something to use.
constexpr std::string_view kWallPrefix = "Wall";
constexpr std::string_view kTabPrefix = "Tab";

struct Sensed {
    std::uint8_t id = 0;
    EntityType type = EntityType::Player;
};

// The decimal number that makes up the rest of `name` after `prefix`; none
// unless it is digits only and at most `max`.
std::optional<std::uint32_t> NumberAfter(std::string_view name, std::string_view prefix,
                                         std::uint32_t max) {
    const std::string_view rest = name.substr(prefix.size());
    if (rest.empty() || rest.front() < '0' || rest.front() > '9')
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc{} || end != rest.data() + rest.size() || value > max)
        return std::nullopt;
    return value;
}

std::optional<Sensed> Numbered(std::string_view name, std::string_view prefix, EntityType type) {
    const auto number = NumberAfter(name, prefix, std::numeric_limits<std::uint8_t>::max());
    if (!number)
        return std::nullopt;
    return Sensed{static_cast<std::uint8_t>(*number), type};
}

// Task object numbers are read as 32-bit numbers and travel in the 8-bit id.
std::optional<Sensed> TaskObject(std::string_view name, const SensorTaskQuery* tasks) {
    const auto number =
        NumberAfter(name, names::kTaskPrefix, std::numeric_limits<std::int32_t>::max());
    if (!number || !tasks)
        return std::nullopt;
    const auto n = static_cast<std::int32_t>(*number);
    const auto id = static_cast<std::uint8_t>(n);
    if (tasks->IsOpenTaskObject(n))
        return Sensed{id, EntityType::TaskObject};
    if (tasks->IsOpenSabotageFix(n))
        return Sensed{id, EntityType::Sabotage};
    return std::nullopt;
}

// The outcome of a group of rules: not `decided` lets the later rules try;
// a decided empty result ignores the object.
struct Verdict {
    bool decided = false;
    std::optional<Sensed> sensed;
};

// A living Vexor's own reach: its kill targets and the vents.
Verdict VexorReach(std::string_view name, const SensedPlayer& player, const SensedPlayer* avatar) {
    if (!player.IsVenting() && StringEx::StartsWith(name, kPlayerPrefix)) {
        if (!avatar || avatar->IsVexor() || !avatar->IsAlive())
            return {true, std::nullopt};
        return {true, Numbered(name, kPlayerPrefix, EntityType::Player)};
    }
    if (StringEx::StartsWith(name, names::kVentPrefix))
        return {true, Numbered(name, names::kVentPrefix, EntityType::Vent)};
    return {};
}

// What the living may reach beyond what everyone reaches.
Verdict LivingReach(std::string_view name, const SensedPlayer& player, const SensedPlayer* avatar) {
    if (player.IsVexor()) {
        if (Verdict vexor = VexorReach(name, player, avatar); vexor.decided)
            return vexor;
    }
    if (StringEx::StartsWith(name, kDeadBodyPrefix))
        return {true, Numbered(name, kDeadBodyPrefix, EntityType::DeadBody)};
    if (StringEx::StartsWith(name, names::kEmergencyButton))
        return {true, Sensed{0, EntityType::EmergencyButton}};
    if (StringEx::StartsWith(name, names::kWardrobe))
        return {true, Sensed{0, EntityType::Wardrobe}};
    return {};
}

// First matching rule wins. `avatar` is the avatar the object belongs to,
// if any: a "Player" object is reported by what that avatar is.
std::optional<Sensed> Classify(std::string_view name, const SensedPlayer& player,
                               const SensedPlayer* avatar, const SensorTaskQuery* tasks) {
    if (player.IsAlive()) {
        if (Verdict living = LivingReach(name, player, avatar); living.decided)
            return living.sensed;
    }
    if (StringEx::StartsWith(name, names::kHighTechRadar))
        return Sensed{0, EntityType::Admin};
    if (StringEx::StartsWith(name, names::kCameraScreen))
        return Sensed{0, EntityType::Camera};
    if (StringEx::StartsWith(name, names::kDoorPrefix))
        return Sensed{0, EntityType::RoomEnter};
    if (StringEx::StartsWith(name, names::kTaskPrefix))
        return TaskObject(name, tasks);
    return std::nullopt;
}

// Looked up for each event: the task manager comes and goes with the scene.
const SensorTaskQuery* TaskQuery() {
    const World* world = World::i();
    return world ? world->GetNode().GetComponentInChildren<SensorTaskQuery>(true) : nullptr;
}

}  // namespace

void PlayerSensor::Awake() {
    SetEnabled(false);
}

void PlayerSensor::OnEnable() {
    _area = GetComponent<engine::Collider2D>();
    if (!_area) {
        Log::Warning("PlayerSensor", GetNode().Name(), " has no trigger area to sense with");
        return;
    }
    _area->onTriggerEnter = [this](engine::Collider2D& other) {
        OnOverlap(other, core::EventNames::SensorTriggerOn);
    };
    _area->onTriggerExit = [this](engine::Collider2D& other) {
        OnOverlap(other, core::EventNames::SensorTriggerOff);
    };
}

void PlayerSensor::OnDisable() {
    if (!_area)
        return;
    _area->onTriggerEnter = nullptr;
    _area->onTriggerExit = nullptr;
    _area.Reset();
}

void PlayerSensor::OnOverlap(engine::Collider2D& other, std::string_view outEventName) {
    const std::string& name = other.GetNode().Name();
    if (StringEx::StartsWith(name, kWallPrefix) || StringEx::StartsWith(name, kTabPrefix))
        return;
    handleSensor(other, outEventName);
}

void PlayerSensor::handleSensor(engine::Collider2D& other, std::string_view outEventName) {
    auto* bus = core::EventManager::i();
    if (!m_Player || !bus)
        return;
    engine::Node& object = other.GetNode();
    const auto sensed = Classify(object.Name(), *m_Player,
                                 object.GetComponentInParent<SensedPlayer>(), TaskQuery());
    if (!sensed)
        return;
    bus->Dispatch(outEventName, std::make_shared<core::EventSensorTriggeredData>(
                                    sensed->id, sensed->type, &object));
}

}  // namespace vexor::match

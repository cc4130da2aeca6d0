/*
 * Switches the outline of a wardrobe sprite between an idle look and a highlighted one. OnEnable
 * hooks the trigger area's callbacks, OnEnter and OnExit keep the list of the local avatar's areas
 * inside, and OnDisable undoes both.
 */
#include "match/WardrobeSensor.h"

#include <algorithm>

#include "common/Log.h"
#include "engine/bodies/Collider2D.h"
#include "engine/scene/SpriteRenderer.h"
#include "match/SensedPlayer.h"

namespace vexor::match {

void WardrobeSensor::Awake() {
    engine::Node* first = GetNode().Child(0);
    _wardrobeOutlineMaterial = first ? first->GetComponent<engine::SpriteRenderer>() : nullptr;
    if (!_wardrobeOutlineMaterial)
        Log::Warning("WardrobeSensor", GetNode().Name(), " has no sprite to outline");
    SetOutline(kIdle);
}

void WardrobeSensor::OnEnable() {
    _area = GetComponent<engine::Collider2D>();
    if (!_area) {
        Log::Warning("WardrobeSensor", GetNode().Name(), " has no trigger area");
        return;
    }
    _area->onTriggerEnter = [this](engine::Collider2D& other) { OnEnter(other); };
    _area->onTriggerExit = [this](engine::Collider2D& other) { OnExit(other); };
}

void WardrobeSensor::OnDisable() {
    if (_area) {
        // The callbacks hold a bare pointer to this sensor, so they must be gone before it is.
        _area->onTriggerEnter = nullptr;
        _area->onTriggerExit = nullptr;
        _area.Reset();
    }
    // No exit is heard from here on, so areas still inside would otherwise stay listed.
    _localAreas.clear();
    SetOutline(kIdle);
}

void WardrobeSensor::OnEnter(engine::Collider2D& other) {
    const auto* avatar = other.GetNode().GetComponentInParent<SensedPlayer>();
    if (!avatar || !avatar->GetIsCurrentPlayer())
        return;
    // A list, not a flag: with body and sensor both inside, one leaving keeps one entry and the
    // highlight.
    _localAreas.push_back(&other);
    SetOutline(kAtWardrobe);
}

void WardrobeSensor::OnExit(engine::Collider2D& other) {
    // Removed by identity: the avatar may have stopped being the local one.
    const auto it = std::find(_localAreas.begin(), _localAreas.end(), &other);
    if (it == _localAreas.end())
        return;
    _localAreas.erase(it);
    if (_localAreas.empty())
        SetOutline(kIdle);
}

void WardrobeSensor::SetOutline(const Outline& outline) {
    engine::SpriteRenderer* sprite = _wardrobeOutlineMaterial.Get();
    if (!sprite)
        return;
    sprite->outlineColor = outline.color;
    sprite->outlineThickness = outline.thickness;
    sprite->outlineTilt = outline.tilt;
}

}  // namespace vexor::match

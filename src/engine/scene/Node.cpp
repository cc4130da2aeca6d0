/*
 * Maintains the scene tree, with its transforms and its active state. A node owns its children and
 * components, and the engine owns the roots, so reparenting moves the owning pointer from one list
 * to another. Only local transforms are stored; world values are worked out by walking the parents
 * on each call. The active state is cached per node, and UpdateHierarchyActivation carries changes
 * down the tree while the engine runs the component callbacks.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Log.h"
#include "engine/scene/Engine.h"

namespace vexor::engine {
namespace {

// Turns the point about the z axis and leaves z alone: (1, 0) by 90 degrees becomes (0, 1), up to
// rounding.
Vec3 Rotated(Vec3 point, float degrees) {
    if (degrees == 0)
        return point;
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {point.x * c - point.y * s, point.x * s + point.y * c, point.z};
}

// An axis scaled to zero cannot be inverted; it yields 0 so that no infinity or NaN enters the
// transforms.
float SafeDivide(float value, float by) {
    return by == 0 ? 0 : value / by;
}

}  // namespace

Node::Node(Engine& engine, std::string name) : _engine(&engine), _name(std::move(name)) {}

Node::~Node() = default;

Node* Node::Root() {
    Node* node = this;
    while (node->_parent)
        node = node->_parent;
    return node;
}

Node* Node::Child(std::size_t index) const {
    return index < _children.size() ? _children[index].get() : nullptr;
}

Node* Node::FindChild(std::string_view name) const {
    for (const auto& child : _children) {
        if (child->_name == name)
            return child.get();
    }
    return nullptr;
}

// Descends one name per turn, taking the first child that matches. "Panel/Label" looks up "Panel",
// then "Label" below it, and a missing piece ends the loop with null. An empty path leaves `node`
// at this node, which is also reported as null.
Node* Node::Find(std::string_view path) const {
    const Node* node = this;
    while (node && !path.empty()) {
        const auto slash = path.find('/');
        node = node->FindChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Node*>(node == this ? nullptr : node);
}

std::size_t Node::SiblingIndex() const {
    if (!_parent) {
        for (std::size_t i = 0; i < _engine->RootCount(); ++i) {
            if (_engine->Root(i) == this)
                return i;
        }
        return 0;
    }
    const auto& siblings = _parent->_children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [this](const auto& child) { return child.get() == this; });
    return static_cast<std::size_t>(it - siblings.begin());
}

// The index is the position after the move, clamped to the last one. In A, B, C, moving A to 1
// first leaves B, C and then gives B, A, C; an index of 9 becomes 2 and gives B, C, A.
void Node::SetSiblingIndex(std::size_t index) {
    auto& siblings = _parent ? _parent->_children : _engine->_roots;
    const std::size_t from = SiblingIndex();
    index = std::min(index, siblings.size() - 1);
    auto self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void Node::SetAsLastSibling() {
    const std::size_t count = _parent ? _parent->_children.size() : _engine->RootCount();
    SetSiblingIndex(count - 1);
}

// A node counts as a child of itself, and SetParent relies on this to refuse a node as its own
// parent.
bool Node::IsChildOf(const Node& ancestor) const {
    for (const Node* node = this; node; node = node->_parent) {
        if (node == &ancestor)
            return true;
    }
    return false;
}

Node* Node::CreateChild(std::string name) {
    return _engine->CreateNode(std::move(name), this);
}

bool Node::SetParent(Node* parent, bool worldPositionStays) {
    if (parent == _parent)
        return true;
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("engine", "cannot parent '", _name, "' under its own subtree '", parent->_name,
                   "'");
        return false;
    }
    // Read before the node is unlinked, since these walk up through the old `_parent`.
    const Vec3 worldPosition = WorldPosition();
    const float worldRotation = WorldRotationZ();
    const Vec3 worldScale = LossyScale();

    // Holds ownership between the two lists; erasing the entry without moving the pointer out
    // would destroy this node in the middle of the call.
    std::unique_ptr<Node> self;
    if (_parent) {
        auto& siblings = _parent->_children;
        auto it = siblings.begin() + static_cast<std::ptrdiff_t>(SiblingIndex());
        self = std::move(*it);
        siblings.erase(it);
    } else {
        self = _engine->ReleaseRoot(*this);
    }
    _parent = parent;
    if (parent) {
        parent->_children.push_back(std::move(self));
    } else {
        _engine->AdoptRoot(std::move(self));
    }

    // Solves for the local values that give the old world values under the new parent: a world
    // rotation of 90 under a parent at 30 becomes 60, and a world scale of 2 under 4 becomes 0.5.
    // Otherwise the local values stay and the node shifts with its new parent.
    if (worldPositionStays) {
        SetWorldPosition(worldPosition);
        const float parentRotation = parent ? parent->WorldRotationZ() : 0;
        _localRotation.z = worldRotation - parentRotation;
        const Vec3 parentScale = parent ? parent->LossyScale() : Vec3{1, 1, 1};
        _localScale = {SafeDivide(worldScale.x, parentScale.x),
                       SafeDivide(worldScale.y, parentScale.y),
                       SafeDivide(worldScale.z, parentScale.z)};
    }
    const bool wasActive = _activeInHierarchy;
    UpdateHierarchyActivation(!parent || parent->_activeInHierarchy);
    // Told once after the whole walk, not per node, and only if this node really ended up
    // inactive.
    if (wasActive && !_activeInHierarchy)
        _engine->OnDeactivated();
    return true;
}

// Under an inactive parent only the node's own flag changes. It takes effect when the parent
// becomes active and the walk reaches this node.
void Node::SetActive(bool active) {
    if (_activeSelf == active)
        return;
    _activeSelf = active;
    const bool wasActive = _activeInHierarchy;
    UpdateHierarchyActivation(!_parent || _parent->_activeInHierarchy);
    if (wasActive && !_activeInHierarchy)
        _engine->OnDeactivated();
}

void Node::UpdateHierarchyActivation(bool parentActive) {
    const bool active = parentActive && _activeSelf;
    // Stops at nodes whose effective state does not change. A child switched off by its own flag
    // is already inactive, so its subtree is left alone.
    if (active == _activeInHierarchy)
        return;
    // Set before the callbacks because Engine::Activate refuses components whose node is not
    // active in the hierarchy.
    _activeInHierarchy = active;
    // Callbacks may flip the activation again; stop walking once they do.
    for (std::size_t i = 0; i < _components.size() && _activeInHierarchy == active; ++i) {
        Behaviour& component = *_components[i];
        if (active) {
            _engine->Activate(component);
        } else {
            _engine->Deactivate(component);
        }
    }
    for (std::size_t i = 0; i < _children.size() && _activeInHierarchy == active; ++i) {
        _children[i]->UpdateHierarchyActivation(active);
    }
}

void Node::SetLayerRecursively(int layer) {
    _layer = layer;
    for (const auto& child : _children)
        child->SetLayerRecursively(layer);
}

void Node::Destroy() {
    if (_destroying)
        return;
    _destroying = true;
    _engine->QueueDestroy(*this);
}

// Scales, rotates, then translates. With position (10, 0), rotation 90 and scale 2, the point (1,
// 0) goes to (2, 0), then (0, 2), then (10, 2).
void Node::LocalToParent(Vec3& point) const {
    point = Rotated({point.x * _localScale.x, point.y * _localScale.y, point.z * _localScale.z},
                    _localRotation.z);
    point = point + _localPosition;
}

// Undoes LocalToParent in reverse order, so (10, 2) in that example returns to (1, 0).
void Node::ParentToLocal(Vec3& point) const {
    point = Rotated(point - _localPosition, -_localRotation.z);
    point = {SafeDivide(point.x, _localScale.x), SafeDivide(point.y, _localScale.y),
             SafeDivide(point.z, _localScale.z)};
}

Vec3 Node::LocalToWorld(Vec3 point) const {
    for (const Node* node = this; node; node = node->_parent)
        node->LocalToParent(point);
    return point;
}

Vec3 Node::WorldToLocal(Vec3 point) const {
    // The recursion reaches the root first, so the transforms are undone from the outermost
    // inwards, the reverse of LocalToWorld.
    if (_parent)
        point = _parent->WorldToLocal(point);
    ParentToLocal(point);
    return point;
}

Vec3 Node::WorldPosition() const {
    // The local position is already in the parent's space, so the walk starts at the parent and
    // this node's own rotation and scale play no part.
    return _parent ? _parent->LocalToWorld(_localPosition) : _localPosition;
}

void Node::SetWorldPosition(Vec3 position) {
    if (!_parent) {
        _localPosition = position;
        return;
    }
    // The parent's inverse maps world space into this node's parent space.
    _localPosition = _parent->WorldToLocal(position);
}

float Node::WorldRotationZ() const {
    float degrees = 0;
    for (const Node* node = this; node; node = node->_parent)
        degrees += node->_localRotation.z;
    return degrees;
}

// Multiplies the scales axis by axis and ignores any rotation between the levels.
Vec3 Node::LossyScale() const {
    Vec3 scale{1, 1, 1};
    for (const Node* node = this; node; node = node->_parent) {
        scale = {scale.x * node->_localScale.x, scale.y * node->_localScale.y,
                 scale.z * node->_localScale.z};
    }
    return scale;
}

void Node::Attach(std::unique_ptr<Behaviour> component) {
    Behaviour& added = *component;
    // Set before Register and Activate, as Activate and the component's callbacks reach the engine
    // through it. On an inactive node, Awake waits for UpdateHierarchyActivation.
    added._node = this;
    _components.push_back(std::move(component));
    _engine->Register(added);
    if (_activeInHierarchy)
        _engine->Activate(added);
}

RoutineHandle Node::StartRoutine(Routine routine) {
    // The node is passed as both owner and node, whereas Behaviour::StartRoutine passes the
    // component as owner.
    return _engine->Routines().Start(std::move(routine), this, this);
}

void Node::StopRoutine(RoutineHandle handle) {
    _engine->Routines().Stop(handle);
}

void Node::StopAllRoutines() {
    _engine->Routines().StopOwnedBy(this);
}

}  // namespace vexor::engine

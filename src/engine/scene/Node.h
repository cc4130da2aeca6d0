#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Routine.h"

namespace vexor::engine {

class Engine;

// A scene object: a name, a place in the tree, an active flag, a layer, a
// transform and the components it owns. Nodes are made by the engine
// (Engine::CreateNode, Node::CreateChild) and owned by their parent, or by the
// engine when they are roots; callers hold plain pointers or Ref<Node>.
//
// Transforms are 2D with depth: rotation is in degrees and only z turns the
// plane; x/y scale and z rotation compose down the tree, z positions add up.
class Node final : public Object {
  public:
    ~Node() override;

    Engine& GetEngine() const { return *_engine; }

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // --- Tree -------------------------------------------------------------
    Node* Parent() const { return _parent; }
    Node* Root();
    std::size_t ChildCount() const { return _children.size(); }
    // Null when out of range.
    Node* Child(std::size_t index) const;
    // Direct child by name (the first one), null when none.
    Node* FindChild(std::string_view name) const;
    // Descendant by a '/'-separated path of names relative to this node,
    // inactive nodes included ("Canvas/Label2"); null when any piece misses.
    Node* Find(std::string_view path) const;
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Node& ancestor) const;

    // A new active child appended after the existing ones.
    Node* CreateChild(std::string name);
    // Moves this node under `parent` (null: a root of the current scene).
    // With worldPositionStays the world position, rotation and scale are
    // kept, otherwise the local ones. Parenting under itself or a descendant
    // is refused with an error log and returns false.
    bool SetParent(Node* parent, bool worldPositionStays = true);

    // --- Activation -------------------------------------------------------
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    // Runs OnEnable/OnDisable on the subtree's components as their
    // hierarchy activation changes; deactivation ends routines they own.
    void SetActive(bool active);

    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    void SetLayerRecursively(int layer);

    // Kept when the scene changes (only meaningful for root nodes, whose
    // whole subtree then survives).
    void MarkSurvivesSceneChange() { _survivesSceneChange = true; }
    bool SurvivesSceneChange() const { return _survivesSceneChange; }

    // Destroyed at the end of the frame with its subtree; until then it
    // keeps working. Calling it again is harmless.
    void Destroy();
    bool IsDestroying() const { return _destroying; }

    // --- Transform --------------------------------------------------------
    Vec3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 position) { _localPosition = position; }
    Vec3 LocalRotation() const { return _localRotation; }  // Euler degrees
    void SetLocalRotation(Vec3 degrees) { _localRotation = degrees; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vec3 scale) { _localScale = scale; }
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 position);
    float WorldRotationZ() const;
    Vec3 LossyScale() const;
    // A point in this node's local space expressed in world space, and back.
    Vec3 LocalToWorld(Vec3 point) const;
    Vec3 WorldToLocal(Vec3 point) const;

    RectTransform& Rect() { return _rect; }
    const RectTransform& Rect() const { return _rect; }
    Vec2 AnchoredPosition() const { return _rect.anchoredPosition; }
    void SetAnchoredPosition(Vec2 position) { _rect.anchoredPosition = position; }

    // --- Components -------------------------------------------------------
    // Constructs the component on this node; Awake (and OnEnable) run now
    // when the node is active in the hierarchy, otherwise on its first
    // activation. Start runs before its first update.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }

    // The first live component of type T (or derived), null when none.
    template <typename T>
    T* GetComponent() const {
        for (const auto& component : _components) {
            if (component->IsAlive()) {
                if (auto* typed = dynamic_cast<T*>(component.get()))
                    return typed;
            }
        }
        return nullptr;
    }

    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        CollectComponents(found, false, true);
        return found;
    }

    // This node first, then its descendants depth-first in child order;
    // inactive nodes are skipped unless includeInactive.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy)
            return nullptr;
        if (T* own = GetComponent<T>())
            return own;
        for (const auto& child : _children) {
            if (T* found = child->GetComponentInChildren<T>(includeInactive))
                return found;
        }
        return nullptr;
    }

    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectComponents(found, true, includeInactive);
        return found;
    }
    // The same appended to `found`: a caller that keeps the vector walks
    // the tree every frame without touching the heap.
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& found, bool includeInactive = false) const {
        CollectComponents(found, true, includeInactive);
    }
    template <typename T>
    void GetComponents(std::vector<T*>& found) const {
        CollectComponents(found, false, true);
    }

    // This node first, then its ancestors.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Node* node = this; node; node = node->_parent) {
            if (T* found = node->GetComponent<T>())
                return found;
        }
        return nullptr;
    }

    std::size_t ComponentCount() const { return _components.size(); }

    // A routine owned by this node: it ends when the node is deactivated or
    // destroyed. Starting on an inactive node fails (invalid handle, warning).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

  private:
    friend class Engine;
    friend class Behaviour;

    Node(Engine& engine, std::string name);

    void Attach(std::unique_ptr<Behaviour> component);
    void UpdateHierarchyActivation(bool parentActive);
    template <typename T>
    void CollectComponents(std::vector<T*>& found, bool recurse, bool includeInactive) const {
        if (!includeInactive && !_activeInHierarchy)
            return;
        for (const auto& component : _components) {
            if (!component->IsAlive())
                continue;
            if (auto* typed = dynamic_cast<T*>(component.get()))
                found.push_back(typed);
        }
        if (!recurse)
            return;
        for (const auto& child : _children)
            child->CollectComponents(found, true, includeInactive);
    }
    void LocalToParent(Vec3& point) const;
    void ParentToLocal(Vec3& point) const;

    Engine* _engine;
    std::string _name;
    Node* _parent = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<std::unique_ptr<Behaviour>> _components;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _survivesSceneChange = false;
    bool _destroying = false;
    int _layer = 0;
    Vec3 _localPosition;
    Vec3 _localRotation;
    Vec3 _localScale{1, 1, 1};
    RectTransform _rect;
};

template <typename T>
T* Behaviour::GetComponent() const {
    return _node->GetComponent<T>();
}

template <typename T>
T* Behaviour::GetComponentInChildren(bool includeInactive) const {
    return _node->GetComponentInChildren<T>(includeInactive);
}

}  // namespace vexor::engine

#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "common/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Node.h"

namespace vexor::core {

namespace detail {
// The unqualified name of a type ("UpdateManager"), for the node of its
// singleton.
std::string ShortTypeName(const char* mangled);

template <typename T>
concept NamesItsNode = requires {
    { T::kNodeName } -> std::convertible_to<std::string_view>;
};
}  // namespace detail

// A scene-wide manager that exists at most once per application: a component
// on its own root node, named after the type (or T::kNodeName), that survives
// scene changes. Main thread only.
//
// Subclasses that override Awake or OnDestroy call the base version first;
// after Awake, `i() == this` tells whether this component is the instance (a
// second one destroys its node). The static state belongs to one
// application: when a new one starts, it reads as never made.
template <typename T>
class Singleton : public engine::Behaviour {
  public:
    // The instance, created on first use on a new root node; nothing once an
    // instance has been destroyed in this application (shutdown) or when no
    // application runs.
    static T* Make() {
        Sync();
        if (s_ApplicationIsQuitting)
            return nullptr;
        if (s_Instance)
            return s_Instance;
        engine::Application* app = engine::Application::Current();
        if (!app) {
            Log::Error("Singleton", "no application to make ", NodeName(), " in");
            return nullptr;
        }
        engine::Node* node = app->GetEngine().CreateNode(NodeName());
        node->AddComponent<T>();  // Awake stores the instance
        return s_Instance;
    }

    // The instance as it is; never creates one.
    static T* i() {
        Sync();
        return s_Instance;
    }

  protected:
    Singleton() = default;

    void Awake() override {
        Sync();
        if (s_Instance) {
            Log::Warning("Singleton", "a second ", NodeName(), " destroys itself");
            GetNode().Destroy();
            return;
        }
        s_Instance = static_cast<T*>(this);
        GetNode().MarkSurvivesSceneChange();
    }

    // Only the instance ends the type's life; a duplicate that removed
    // itself leaves the instance in place.
    void OnDestroy() override {
        if (s_Instance != this)
            return;
        s_Instance = nullptr;
        s_ApplicationIsQuitting = true;
    }

  private:
    static std::string NodeName() {
        if constexpr (detail::NamesItsNode<T>) {
            return std::string(T::kNodeName);
        } else {
            return detail::ShortTypeName(typeid(T).name());
        }
    }

    static void Sync() {
        const std::uint64_t generation = engine::Application::Generation();
        if (s_Generation == generation)
            return;
        s_Generation = generation;
        s_Instance = nullptr;
        s_ApplicationIsQuitting = false;
    }

    static inline T* s_Instance = nullptr;
    static inline bool s_ApplicationIsQuitting = false;
    static inline std::uint64_t s_Generation = 0;
};

}  // namespace vexor::core

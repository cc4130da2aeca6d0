#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "core/EventData.h"
#include "engine/Object.h"

namespace vexor::core {

// One listener of the event bus: a receiver and one of its member functions,
// taking the payload or nothing. Identity is (receiver, method), so a listener
// built again for the same receiver and method is equal to the first, which is
// how components remove what they registered. A receiver deriving from
// engine::Object is tracked: once destroyed, its listener is inert.
class EventListener {
  public:
    template <auto Method, typename T>
    static EventListener Of(T* receiver) {
        EventListener listener;
        listener._receiver = const_cast<std::remove_const_t<T>*>(receiver);
        listener._method = &s_MethodTag<Method>;
        listener._thunk = &Call<Method, std::remove_const_t<T>>;
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            listener._alive = receiver->AliveToken();
            listener._tracked = true;
        }
        return listener;
    }

    bool operator==(const EventListener& other) const {
        return _receiver == other._receiver && _method == other._method;
    }

    // The receiver was destroyed: the listener is neither called nor removed.
    bool IsInert() const { return _tracked && _alive.expired(); }

    void Invoke(const EventDataPtr& data) const { _thunk(_receiver, data); }

  private:
    using Thunk = void (*)(void* receiver, const EventDataPtr& data);

    // One distinct address per method; writable so that no linker folds two.
    template <auto Method>
    static inline char s_MethodTag = 0;

    template <auto Method, typename T>
    static void Call(void* receiver, const EventDataPtr& data) {
        auto* self = static_cast<T*>(receiver);
        if constexpr (std::is_invocable_v<decltype(Method), T*, const EventDataPtr&>) {
            std::invoke(Method, self, data);
        } else {
            static_assert(std::is_invocable_v<decltype(Method), T*>,
                          "a listener takes (const EventDataPtr&) or nothing");
            std::invoke(Method, self);
        }
    }

    EventListener() = default;

    void* _receiver = nullptr;
    const void* _method = nullptr;
    Thunk _thunk = nullptr;
    std::weak_ptr<const void> _alive;
    bool _tracked = false;
};

}  // namespace vexor::core

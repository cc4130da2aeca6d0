#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "engine/scene/Object.h"

namespace vexor::core {

// A receiver and one of its member functions, called with Args (or, for a
// method that takes nothing, without them). Identity is (receiver, method):
// one built again for the same receiver and method is equal to the first,
// which is how callers remove what they registered. A receiver deriving from
// engine::Object is tracked: once it is destroyed the binding is inert, and it
// no longer equals a binding to a new object that happens to reuse its address.
template <typename... Args>
class BoundMethod {
  public:
    template <auto Method, typename T>
    static BoundMethod Of(T* receiver) {
        using Receiver = std::remove_const_t<T>;
        BoundMethod bound;
        bound._receiver = const_cast<Receiver*>(receiver);
        bound._method = &s_MethodTag<Method>;
        bound._thunk = &Call<Method, T>;
        if constexpr (std::is_base_of_v<engine::Object, Receiver>) {
            bound._alive = receiver->AliveToken();
            bound._tracked = true;
        }
        return bound;
    }

    friend bool operator==(const BoundMethod& a, const BoundMethod& b) {
        return a._receiver == b._receiver && a._method == b._method &&
               !a._alive.owner_before(b._alive) && !b._alive.owner_before(a._alive);
    }

    // The receiver was destroyed: callers skip the binding.
    bool IsInert() const { return _tracked && _alive.expired(); }

    void Invoke(Args... args) const { _thunk(_receiver, args...); }

  private:
    using Thunk = void (*)(void* receiver, Args... args);

    // One distinct address per method; writable so that no linker folds two.
    template <auto Method>
    static inline char s_MethodTag = 0;

    template <auto Method, typename T>
    static void Call(void* receiver, Args... args) {
        auto* self = static_cast<T*>(receiver);
        if constexpr (std::is_invocable_v<decltype(Method), T*, Args...>) {
            std::invoke(Method, self, args...);
        } else {
            static_assert(std::is_invocable_v<decltype(Method), T*>,
                          "the method must take the arguments or nothing");
            std::invoke(Method, self);
        }
    }

    BoundMethod() = default;

    void* _receiver = nullptr;
    const void* _method = nullptr;
    Thunk _thunk = nullptr;
    std::weak_ptr<const void> _alive;
    bool _tracked = false;
};

}  // namespace vexor::core

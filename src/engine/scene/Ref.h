#pragma once

#include <memory>

#include "engine/scene/Object.h"

namespace vexor::engine {

// A non-owning reference to a node or component that reads as null once the
// object is destroyed, so holders never touch freed memory.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(T* object)  // NOLINT: implicit, like a pointer
        : _object(object), _alive(object ? object->AliveToken() : std::weak_ptr<const void>{}) {}

    T* Get() const { return _alive.expired() ? nullptr : _object; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }

  private:
    T* _object = nullptr;
    std::weak_ptr<const void> _alive;
};

}  // namespace vexor::engine

#pragma once

#include <memory>

namespace vexor::engine {

// Base of everything the engine can destroy (nodes, components). Others keep
// a weak AliveToken to notice the destruction without owning the object,
// which is how the event bus skips listeners of destroyed components.
class Object {
  public:
    Object() : _alive(std::make_shared<char>(0)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    bool IsAlive() const { return _alive != nullptr; }
    std::weak_ptr<const void> AliveToken() const { return _alive; }

  protected:
    // Called by the engine when the object is destroyed (possibly before its
    // memory is released, as destruction is deferred to the end of the frame).
    void MarkDestroyed() { _alive.reset(); }

  private:
    std::shared_ptr<char> _alive;
};

}  // namespace vexor::engine

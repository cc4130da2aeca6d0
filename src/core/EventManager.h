#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/BoundMethod.h"
#include "core/EventData.h"
#include "core/Singleton.h"

namespace vexor::core {

// A listener of the bus: a receiver's method taking the payload or nothing.
using EventListener = BoundMethod<const EventDataPtr&>;

// The in-process publish/subscribe bus, keyed by short event names. Main
// thread only; other threads post to MainThreadQueue and dispatch from there.
// Dispatch is synchronous and re-entrant: a listener may dispatch, and that
// dispatch completes before the next listener runs. Listeners added or removed
// during a dispatch of an event take effect from its next dispatch.
class EventManager : public Singleton<EventManager> {
  public:
    // Registering the same listener twice makes it run twice per dispatch.
    void Listen(std::string_view eventName, const EventListener& listener);
    template <auto Method, typename T>
    void Listen(std::string_view eventName, T* receiver) {
        Listen(eventName, EventListener::Of<Method>(receiver));
    }

    // Removes every registration equal to the listener; unknown names and
    // listeners are ignored.
    void RemoveListener(std::string_view eventName, const EventListener& listener);
    template <auto Method, typename T>
    void RemoveListener(std::string_view eventName, T* receiver) {
        RemoveListener(eventName, EventListener::Of<Method>(receiver));
    }

    // Calls the listeners in registration order; a name nobody listens to
    // drops the payload silently.
    void InvokeEvent(std::string_view eventName, const EventDataPtr& data);

    void Dispatch(std::string_view eventName);
    void Dispatch(std::string_view eventName, std::string somestring);
    void Dispatch(std::string_view eventName, int someint);
    // A template so that a string literal picks the string overload, not this.
    template <std::same_as<bool> Bool>
    void Dispatch(std::string_view eventName, Bool somebool) {
        InvokeEvent(eventName, std::make_shared<EventDataBool>(somebool));
    }
    void Dispatch(std::string_view eventName, const EventDataPtr& data);

  private:
    // A dispatch holds a reference to the list it runs; changes made meanwhile
    // copy the list first, so the running dispatch keeps its snapshot.
    using ListenerList = std::shared_ptr<std::vector<EventListener>>;

    struct GameEvent {
        ListenerList listeners = std::make_shared<std::vector<EventListener>>();
        std::vector<EventListener>& Writable();
    };

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };

    std::unordered_map<std::string, GameEvent, NameHash, std::equal_to<>> _eventDictionary;
};

}  // namespace vexor::core

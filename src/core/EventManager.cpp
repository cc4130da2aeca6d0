/*
 * Delivers named events synchronously: the Dispatch overloads wrap a plain argument in a payload
 * and hand it to InvokeEvent, which runs the list kept for that name. That list is shared, and
 * copied only when it changes while a dispatch holds it.
 */
#include "core/EventManager.h"

#include <algorithm>

namespace vexor::core {

std::vector<EventListener>& EventManager::GameEvent::Writable() {
    // A count above one means a running dispatch holds this list. If A removes B while A runs, the
    // count is 2, the removal edits a copy, and B stays in the running snapshot.
    if (listeners.use_count() > 1) {
        listeners = std::make_shared<std::vector<EventListener>>(*listeners);
    }
    return *listeners;
}

void EventManager::Listen(std::string_view eventName, const EventListener& listener) {
    auto it = _eventDictionary.find(eventName);
    if (it == _eventDictionary.end()) {
        it = _eventDictionary.emplace(std::string(eventName), GameEvent{}).first;
    }
    it->second.Writable().push_back(listener);
}

void EventManager::RemoveListener(std::string_view eventName, const EventListener& listener) {
    const auto it = _eventDictionary.find(eventName);
    if (it == _eventDictionary.end())
        return;
    const auto& current = *it->second.listeners;
    // Looked up first, because Writable would copy a list in use even with nothing to erase.
    if (std::find(current.begin(), current.end(), listener) == current.end())
        return;
    std::erase(it->second.Writable(), listener);
}

void EventManager::InvokeEvent(std::string_view eventName, const EventDataPtr& data) {
    const auto it = _eventDictionary.find(eventName);
    if (it == _eventDictionary.end())
        return;
    // Holding the list rather than the iterator keeps the loop valid when a listener adds names
    // and the map rehashes.
    const ListenerList snapshot = it->second.listeners;
    for (const EventListener& listener : *snapshot) {
        if (!listener.IsInert())
            listener.Invoke(data);
    }
}

void EventManager::Dispatch(std::string_view eventName) {
    InvokeEvent(eventName, nullptr);
}

void EventManager::Dispatch(std::string_view eventName, std::string somestring) {
    InvokeEvent(eventName, std::make_shared<EventDataString>(std::move(somestring)));
}

void EventManager::Dispatch(std::string_view eventName, int someint) {
    InvokeEvent(eventName, std::make_shared<EventDataInt>(someint));
}

void EventManager::Dispatch(std::string_view eventName, const EventDataPtr& data) {
    InvokeEvent(eventName, data);
}

}  // namespace vexor::core

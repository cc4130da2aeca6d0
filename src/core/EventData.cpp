#include "core/EventData.h"

#include "engine/Node.h"

namespace vexor::core {

EventSensorTriggeredData::EventSensorTriggeredData(std::uint8_t id, EntityType type,
                                                   engine::Node* gameObject)
    : id(id),
      type(type),
      _gameObject(gameObject),
      _gameObjectAlive(gameObject ? gameObject->AliveToken() : std::weak_ptr<const void>{}) {}

engine::Node* EventSensorTriggeredData::gameObject() const {
    return _gameObjectAlive.expired() ? nullptr : _gameObject;
}

}  // namespace vexor::core

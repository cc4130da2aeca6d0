/*
 * Builds the sensor payload where Node is a complete type; the header only forward-declares it.
 */
#include "core/EventData.h"

#include "engine/scene/Node.h"

namespace vexor::core {

EventSensorTriggeredData::EventSensorTriggeredData(std::uint8_t id, EntityType type,
                                                   engine::Node* gameObject)
    : id(id), type(type), _gameObject(gameObject) {}

}  // namespace vexor::core

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/EntityType.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Node;
}

namespace vexor::core {

// Base of every event payload. Payloads are shared so that a listener may keep
// one after the dispatch (and dispatch it again later).
class EventData {
  public:
    virtual ~EventData() = default;
};

using EventDataPtr = std::shared_ptr<EventData>;

// The payload as the class the event catalogue gives for it; null when the
// dispatch carried none or a payload of another class.
template <typename T>
std::shared_ptr<T> EventCast(const EventDataPtr& data) {
    return std::dynamic_pointer_cast<T>(data);
}

class EventDataString : public EventData {
  public:
    explicit EventDataString(std::string v = {}) : value(std::move(v)) {}
    std::string value;
};

class EventDataInt : public EventData {
  public:
    explicit EventDataInt(std::int32_t v = 0) : value(v) {}
    std::int32_t value;
};

class EventDataBool : public EventData {
  public:
    explicit EventDataBool(bool v = false) : value(v) {}
    bool value;
};

class EventWorldStateData : public EventData {
  public:
    EventWorldStateData(std::uint16_t sequenceId, std::vector<std::uint8_t> payload)
        : SequenceID(sequenceId), Payload(std::move(payload)) {}
    std::uint16_t SequenceID;
    // The FlatBuffers buffer of the WorldState message, as received.
    std::vector<std::uint8_t> Payload;
};

class EventKillPlayerData : public EventData {
  public:
    EventKillPlayerData(std::uint8_t vexor, std::uint8_t playerNumber, float x, float y)
        : Vexor(vexor), PlayerNumber(playerNumber), X(x), Y(y) {}
    // An ejection names only the ejected player.
    explicit EventKillPlayerData(std::uint8_t playerNumber) : PlayerNumber(playerNumber) {}
    std::uint8_t Vexor = 0;
    std::uint8_t PlayerNumber = 0;
    float X = 0.0f;
    float Y = 0.0f;
};

class EventGameStartData : public EventData {
  public:
    explicit EventGameStartData(std::vector<std::uint8_t> vexors) : Vexors(std::move(vexors)) {}
    std::vector<std::uint8_t> Vexors;
};

class EventGameEndData : public EventData {
  public:
    EventGameEndData(std::vector<std::uint8_t> vexors, std::uint8_t winnerGroup,
                     std::uint8_t reason)
        : Vexors(std::move(vexors)), WinnerGroup(winnerGroup), Reason(reason) {}
    std::vector<std::uint8_t> Vexors;
    std::uint8_t WinnerGroup;
    std::uint8_t Reason;
};

class EventEnterVentData : public EventData {
  public:
    EventEnterVentData(std::uint8_t vexor, std::uint8_t ventNumber)
        : Vexor(vexor), VentNumber(ventNumber) {}
    std::uint8_t Vexor;
    std::uint8_t VentNumber;
};

class EventExitVentData : public EventEnterVentData {
  public:
    using EventEnterVentData::EventEnterVentData;
};

class EventNavigateToVentData : public EventEnterVentData {
  public:
    using EventEnterVentData::EventEnterVentData;
};

class EventPlayerDisconnectData : public EventData {
  public:
    EventPlayerDisconnectData(std::int32_t playerNumber, bool kicked, std::string name,
                              std::int32_t colorIndex)
        : PlayerNumber(playerNumber),
          Kicked(kicked),
          Name(std::move(name)),
          ColorIndex(colorIndex) {}
    std::int32_t PlayerNumber;
    bool Kicked;
    std::string Name;
    std::int32_t ColorIndex;
};

// The sensed object is a scene node the payload does not own; it reads as
// null once the node has been destroyed.
class EventSensorTriggeredData : public EventData {
  public:
    EventSensorTriggeredData(std::uint8_t id, EntityType type, engine::Node* gameObject);
    engine::Node* gameObject() const { return _gameObject.Get(); }

    std::uint8_t id;
    EntityType type;

  private:
    engine::Ref<engine::Node> _gameObject;
};

class EventPlayerCustomizedData : public EventData {
  public:
    EventPlayerCustomizedData(std::uint8_t initiator, std::uint8_t playerNumber,
                              std::uint8_t colorIndex, std::uint8_t oldColorIndex)
        : Initiator(initiator),
          PlayerNumber(playerNumber),
          ColorIndex(colorIndex),
          OldColorIndex(oldColorIndex) {}
    std::uint8_t Initiator;
    std::uint8_t PlayerNumber;
    std::uint8_t ColorIndex;
    std::uint8_t OldColorIndex;
};

class EventPlayerHatPetCustomizedData : public EventData {
  public:
    EventPlayerHatPetCustomizedData(std::uint8_t playerNumber, std::uint8_t hatNumber,
                                    std::uint8_t petIndex)
        : PlayerNumber(playerNumber), HatNumber(hatNumber), PetIndex(petIndex) {}
    std::uint8_t PlayerNumber;
    std::uint8_t HatNumber;
    std::uint8_t PetIndex;
};

}  // namespace vexor::core

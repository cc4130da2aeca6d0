#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/game/Room.h"
#include "server/game/WorkerPool.h"

namespace vexor::server::game {

// The rooms of one game server. Each room gets its own movement model (its
// own walls and doors).
class RoomRegistry {
  public:
    using MovementFactory = std::function<std::unique_ptr<Movement>()>;

    RoomRegistry(const Catalogue& catalogue, const StationLayout& layout, MovementFactory movement);

    // False when a room with that id exists already.
    bool Create(RoomOptions options, double now);
    Room* Find(std::string_view id);
    const Room* Find(std::string_view id) const;
    std::size_t Count() const { return _rooms.size(); }

    struct JoinResult {
        Room* room = nullptr;  // set on success
        uint8_t number = 0;
        out::JoinMatchAck refusal;  // the answer when `room` is not set
    };
    // A join request for `requestedRoom` from a client whose connect token
    // names `assignedRoom`.
    JoinResult Join(std::string_view assignedRoom, std::string_view requestedRoom,
                    const std::string& userId, const std::string& name);

    // Advances every room, spread over the workers; closed rooms are then
    // removed, on the caller's thread, after `onClosed` saw them.
    void Update(double now, WorkerPool& workers, const std::function<void(Room&)>& onClosed);
    void ForEach(const std::function<void(Room&)>& visit);
    void ForEach(const std::function<void(const Room&)>& visit) const;

  private:
    struct Entry {
        std::unique_ptr<Movement> movement;
        std::unique_ptr<Room> room;
    };

    const Catalogue& _catalogue;
    const StationLayout& _layout;
    MovementFactory _movement;
    std::map<std::string, Entry, std::less<>> _rooms;
    std::vector<Room*> _updating;  // kept to spare an allocation per tick
};

}  // namespace vexor::server::game

/*
 * Owns the rooms of a server together with their movement models, and takes them through creation,
 * joining, ticking and removal. A room is stored under a unique id, found by it for joins, and
 * advanced by Update, which then drops the rooms that have closed. A Room pointer from Find or
 * Join is therefore good only until the Update that removes that room.
 */
#include "server/game/RoomRegistry.h"

namespace vexor::server::game {

// The catalogue and layout are held by reference, so they must outlive the registry.
RoomRegistry::RoomRegistry(const Catalogue& catalogue, const StationLayout& layout,
                           MovementFactory movement)
    : _catalogue(catalogue), _layout(layout), _movement(std::move(movement)) {}

bool RoomRegistry::Create(RoomOptions options, double now) {
    if (options.id.empty() || _rooms.count(options.id))
        return false;
    Entry entry{_movement(), nullptr};
    // Copied first, because options is moved into the room before the map key is needed.
    auto id = options.id;
    entry.room =
        std::make_unique<Room>(std::move(options), _catalogue, _layout, *entry.movement, now);
    // Moving the entry moves only its two owning pointers, so the movement object handed to the
    // room keeps its address.
    _rooms.emplace(std::move(id), std::move(entry));
    return true;
}

Room* RoomRegistry::Find(std::string_view id) {
    auto it = _rooms.find(id);
    return it == _rooms.end() ? nullptr : it->second.room.get();
}

const Room* RoomRegistry::Find(std::string_view id) const {
    auto it = _rooms.find(id);
    return it == _rooms.end() ? nullptr : it->second.room.get();
}

RoomRegistry::JoinResult RoomRegistry::Join(std::string_view assignedRoom,
                                            std::string_view requestedRoom,
                                            const std::string& userId, const std::string& name) {
    JoinResult result;
    result.refusal.RoomID = std::string(requestedRoom);
    auto* room = Find(requestedRoom);
    // Checked before the assignment, so a client asking for a room that is gone gets
    // "invalid-room" even when its token names another one.
    if (!room || room->IsClosed()) {
        result.refusal.Message = "invalid-room";
        return result;
    }
    if (assignedRoom != requestedRoom) {
        result.refusal.Message = "unassigned-room";
        return result;
    }
    if (auto number = room->Join(userId, name, result.refusal)) {
        result.room = room;
        result.number = *number;
    }
    return result;
}

void RoomRegistry::Update(double now, WorkerPool& workers,
                          const std::function<void(Room&)>& onClosed) {
    // Rebuilt on each call, since the sweep below may have destroyed rooms on the previous list.
    _updating.clear();
    for (auto& [id, entry] : _rooms)
        _updating.push_back(entry.room.get());
    // A room touches only itself, its movement and the read-only content, so
    // each is one worker's for the tick. A room's tick is some 15 us: a
    // helper is worth waking for eight of them.
    workers.Run(_updating.size(), 8, [&](std::size_t i) { _updating[i]->Update(now); });
    for (auto it = _rooms.begin(); it != _rooms.end();) {
        auto& room = *it->second.room;
        if (room.IsClosed()) {
            onClosed(room);
            it = _rooms.erase(it);
        } else {
            ++it;
        }
    }
}

void RoomRegistry::ForEach(const std::function<void(Room&)>& visit) {
    for (auto& [id, entry] : _rooms)
        visit(*entry.room);
}

void RoomRegistry::ForEach(const std::function<void(const Room&)>& visit) const {
    for (const auto& [id, entry] : _rooms)
        visit(*entry.room);
}

}  // namespace vexor::server::game

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/websocket/WebSocket.h"

namespace vexor::server::bots {

// A bot's router session, as the client holds it: join, answer heartbeats,
// fetch the profile, then one room request. Callbacks come from the loop.
class RouterLink {
  public:
    enum class Phase { Opening, Joining, Profile, Ready, Waiting, Assigned, Failed };

    RouterLink(engine::NetworkLoop& loop, std::string url, std::string name);
    ~RouterLink();
    RouterLink(const RouterLink&) = delete;
    RouterLink& operator=(const RouterLink&) = delete;

    void Open();
    void Close();
    // Only once Ready.
    void NewGame(int vexorCount, bool isPrivate, int language);
    void FindRoom(const std::string& code);

    Phase State() const { return _phase; }
    const std::string& UserId() const { return _userId; }
    const std::string& Failure() const { return _failure; }
    // Set once Assigned.
    const std::vector<uint8_t>& ConnectToken() const { return _token; }
    uint64_t ServerTime() const { return _serverTime; }
    const std::string& RoomId() const { return _roomId; }

  private:
    void OnMessage(std::span<const uint8_t> bytes);
    void Fail(std::string why);
    void Send(const char* service, const char* endpoint, std::span<const uint8_t> payload = {});

    engine::NetworkLoop& _loop;
    std::string _url;
    std::string _name;
    std::shared_ptr<engine::WebSocket> _socket;
    Phase _phase = Phase::Opening;
    std::string _userId;
    std::string _failure;
    std::vector<uint8_t> _token;
    uint64_t _serverTime = 0;
    std::string _roomId;
};

}  // namespace vexor::server::bots

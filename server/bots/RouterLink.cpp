/*
 * Takes one WebSocket session with the router from joining to a seat in a room. Open connects, and
 * from there answers move `_phase` on: the opened socket sends JO, JA leads to the profile
 * request, and a readable profile makes the link Ready. The owner then calls NewGame or FindRoom
 * and waits for the answer with the token, server time and room ID. Fail ends the path from any
 * phase before Assigned and keeps the reason.
 */
#include "server/bots/RouterLink.h"

#include <flatbuffers/flatbuffers.h>

#include "protocol/ReadVerified.h"
#include "schema/router_generated.h"

namespace vexor::server::bots {

namespace {

// The returned table points into `bytes`, so the vector has to outlive it; callers must check for
// null.
template <typename Table>
const Table* Read(const std::vector<uint8_t>& bytes) {
    return protocol::ReadVerifiedSilent<Table>(bytes);
}

std::string_view View(const flatbuffers::String* s) {
    return s ? std::string_view(s->c_str(), s->size()) : std::string_view();
}

}  // namespace

RouterLink::RouterLink(engine::NetworkLoop& loop, std::string url, std::string name)
    : _loop(loop), _url(std::move(url)), _name(std::move(name)) {}

RouterLink::~RouterLink() {
    Close();
}

void RouterLink::Open() {
    engine::WebSocket::Callbacks cb;
    cb.onOpen = [this](engine::WebSocket&) {
        _phase = Phase::Joining;
        flatbuffers::FlatBufferBuilder b(128);
        b.Finish(Packets::CreateRouterJoinDirect(b, 5, "bot", "bot", ""));
        Send("r", "JO", {b.GetBufferPointer(), b.GetSize()});
    };
    cb.onMessage = [this](engine::WebSocket&, std::span<const uint8_t> bytes) { OnMessage(bytes); };
    cb.onError = [this](engine::WebSocket&, std::string_view error) {
        Fail("router: " + std::string(error));
    };
    cb.onClose = [this](engine::WebSocket&, int, std::string_view) {
        Fail("router closed the socket");
    };
    _socket = engine::WebSocket::Create(_loop, _url, std::move(cb));
    _socket->Open();
}

// Does nothing without a socket, so it can be called again. The phase is left as it was, and Send
// drops whatever comes later.
void RouterLink::Close() {
    if (_socket) {
        _socket->Close();
        _socket.reset();
    }
}

void RouterLink::NewGame(int vexorCount, bool isPrivate, int language) {
    flatbuffers::FlatBufferBuilder b(512);
    b.Finish(Packets::CreateNewGame(b, vexorCount, isPrivate, language));
    _phase = Phase::Waiting;
    Send("mm", "NG", {b.GetBufferPointer(), b.GetSize()});
}

// OnMessage takes an FR answer as a refusal; the seat comes only in an NG answer, as after
// NewGame.
void RouterLink::FindRoom(const std::string& code) {
    flatbuffers::FlatBufferBuilder b(64);
    b.Finish(Packets::CreateFindRoomDirect(b, code.c_str()));
    _phase = Phase::Waiting;
    Send("mm", "FR", {b.GetBufferPointer(), b.GetSize()});
}

void RouterLink::OnMessage(std::span<const uint8_t> bytes) {
    const std::vector<uint8_t> frame(bytes.begin(), bytes.end());
    const auto* packet = Read<Packets::Packet>(frame);
    if (!packet)
        return;
    const auto service = View(packet->Service());
    const auto endpoint = View(packet->Endpoint());
    std::vector<uint8_t> payload;
    // The inner message is copied into its own buffer because it is verified as a FlatBuffer by
    // itself.
    if (packet->Payload())
        payload.assign(packet->Payload()->begin(), packet->Payload()->end());
    // Heartbeats are answered in any phase. The branches below each want one phase, so a repeated
    // or late answer is dropped.
    if (service == "r" && endpoint == "HB") {
        Send("r", "HBA");
    } else if (service == "r" && endpoint == "JA" && _phase == Phase::Joining) {
        _phase = Phase::Profile;
        flatbuffers::FlatBufferBuilder b(512);
        b.Finish(Packets::CreateUserGetDirect(b, _name.c_str(), 5, "bot", "bot"));
        Send("u", "UG", {b.GetBufferPointer(), b.GetSize()});
    } else if (endpoint == "UG" && _phase == Phase::Profile) {
        if (const auto* user = Read<Packets::UserGetResponse>(payload)) {
            _userId = std::string(View(user->ID()));
            _phase = Phase::Ready;
        }
    } else if (endpoint == "NG" && _phase == Phase::Waiting) {
        const auto* answer = Read<Packets::NewGameResponse>(payload);
        if (!answer || !answer->ConnectToken() || !answer->RoomID())
            return Fail("matchmaker answer without a token");
        // Copied out because the answer lies in `payload`, which ends with this call. Assigned is
        // set last, once all three values are in place.
        _token.assign(answer->ConnectToken()->begin(), answer->ConnectToken()->end());
        _serverTime = answer->ServerTime();
        _roomId = std::string(View(answer->RoomID()));
        _phase = Phase::Assigned;
    } else if (endpoint == "FR" && _phase == Phase::Waiting) {
        const auto* ack = Read<Packets::FindRoomAck>(payload);
        Fail("find room refused with code " + std::to_string(ack ? ack->ErrorCode() : 0));
    }
}

// The first reason wins: when a close follows an error, the phase is already Failed and the error
// text stays.
void RouterLink::Fail(std::string why) {
    if (_phase == Phase::Assigned || _phase == Phase::Failed)
        return;  // the socket may go once the seat is ours
    _phase = Phase::Failed;
    _failure = std::move(why);
}

void RouterLink::Send(const char* service, const char* endpoint, std::span<const uint8_t> payload) {
    if (!_socket)
        return;
    flatbuffers::FlatBufferBuilder b(payload.size() + 128);
    // FlatBuffers cannot create a string or vector while a table is being built, so these come
    // before the PacketBuilder. An empty payload, as with HBA, leaves the field out.
    const auto s = b.CreateString(service);
    const auto e = b.CreateString(endpoint);
    const auto p = payload.empty() ? 0 : b.CreateVector(payload.data(), payload.size());
    Packets::PacketBuilder packet(b);
    packet.add_Service(s);
    packet.add_Endpoint(e);
    if (!payload.empty())
        packet.add_Payload(p);
    b.Finish(packet.Finish());
    _socket->Send({b.GetBufferPointer(), b.GetSize()});
}

}  // namespace vexor::server::bots

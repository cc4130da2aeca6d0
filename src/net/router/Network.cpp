/*
 * Wraps outgoing data in FlatBuffers envelopes and routes incoming ones by service name. A send
 * builds the whole envelope here, then hands it to NetworkManager, which decides whether the
 * socket may carry it yet. In the other direction, NetworkManager calls OnMessage with checked
 * envelopes from its current socket: router endpoints are handled on the spot, while user and
 * matchmaker payloads go on to the installed account. The account and the notices are file-level
 * state that may be absent, so calls on them test for null first.
 */
#include "net/router/Network.h"

#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/platform/Settings.h"
#include "net/router/NetworkManager.h"
#include "net/router/PlatformManager.h"
#include "net/router/RouterAccount.h"
#include "net/router/RouterNotices.h"
#include "schema/router_generated.h"

namespace vexor::net::router {

namespace {

constexpr std::string_view kTag = "router";

// Not owned: the account has to be removed with a null SetAccount before it dies, or later
// dispatches would use a dangling pointer.
RouterAccount* g_account = nullptr;
std::unique_ptr<RouterNotices> g_notices;

// An absent FlatBuffers string field reads as null; as an empty view it matches none of the names
// compared below.
std::string_view View(const flatbuffers::String* text) {
    return text ? text->string_view() : std::string_view{};
}

}  // namespace

void Network::SetAccount(RouterAccount* account) {
    g_account = account;
}

RouterAccount* Network::Account() {
    return g_account;
}

void Network::SetNotices(std::unique_ptr<RouterNotices> notices) {
    g_notices = std::move(notices);
}

flatbuffers::DetachedBuffer Network::CreatePacket(std::string_view service,
                                                  std::string_view endpoint,
                                                  std::span<const std::uint8_t> data,
                                                  std::int32_t sequenceID,
                                                  std::string_view userID) {
    flatbuffers::FlatBufferBuilder builder(data.size() + kEnvelopeHeadroom);
    // FlatBuffers forbids writing a string or vector while a table is open, so these come before
    // Packets::CreatePacket. An offset left at zero makes the table omit that field, which then
    // reads back as null.
    const auto serviceOffset = builder.CreateString(service.data(), service.size());
    const auto endpointOffset = builder.CreateString(endpoint.data(), endpoint.size());
    flatbuffers::Offset<flatbuffers::Vector<std::uint8_t>> payloadOffset;
    if (!data.empty())
        payloadOffset = builder.CreateVector(data.data(), data.size());
    flatbuffers::Offset<flatbuffers::String> userOffset;
    if (!userID.empty())
        userOffset = builder.CreateString(userID.data(), userID.size());
    builder.Finish(Packets::CreatePacket(builder, serviceOffset, endpointOffset, payloadOffset,
                                         sequenceID, userOffset));
    return builder.Release();
}

void Network::Send(std::string_view service, std::string_view endpoint,
                   std::span<const std::uint8_t> buffer, std::int32_t sequenceID) {
    auto* manager = NetworkManager::i();
    if (!manager)
        return;  // no session yet: sends before a connection are dropped
    const auto packet = CreatePacket(service, endpoint, buffer, sequenceID, "");
    // The endpoint name alone marks the join. That flag lets it through while the socket is open
    // but not yet acknowledged, a state in which other messages are dropped.
    manager->SendMessageToRouter({packet.data(), packet.size()}, endpoint == Endpoints::Join);
}

void Network::SendMessageToRouter(std::string_view service, std::string_view endpoint,
                                  std::span<const std::uint8_t> buffer, std::int32_t sequenceID) {
    Send(service, endpoint, buffer, sequenceID);
}

void Network::Connect() {
    if (auto* manager = NetworkManager::Make())
        manager->Connect();
}

void Network::Disconnect() {
    auto* manager = NetworkManager::i();
    if (manager && manager->IsConnected())
        manager->Reload();
}

// Two buffers are nested here: the join table is finished on its own, then Send copies its bytes
// into an envelope's payload, so the local builder only has to live until Send returns. The user
// id is read afresh for each join, and an empty one is still written as an empty string.
void Network::JoinRouter() {
    auto* platform = PlatformManager::Make();
    if (!platform)
        return;
    const std::string userId = engine::Settings::Current().GetString(kUserIdKey);
    flatbuffers::FlatBufferBuilder builder(kRouterJoinCapacity);
    const auto version = builder.CreateString(std::string(platform->GetBuildVersion()));
    const auto device = builder.CreateString(platform->GetDeviceID());
    const auto user = builder.CreateString(userId);
    builder.Finish(
        Packets::CreateRouterJoin(builder, platform->GetPlatform(), version, device, user));
    Send(Services::Router, Endpoints::Join, {builder.GetBufferPointer(), builder.GetSize()}, 0);
}

void Network::OnReconnect(bool hbMissed, int reconnect) {
    if (ReconnectHandler)
        ReconnectHandler(hbMissed, reconnect);
}

void Network::OnMessage(const Packets::Packet& packet) {
    const std::string_view service = View(packet.Service());
    if (service == Services::Router)
        ProcessRouterPayload(packet);
    else if (service == Services::User)
        ProcessUserServicePayload(packet);
    else if (service == Services::MatchMaker)
        ProcessMatchMakerPayload(packet);
    else if (service == Services::Game)
        ProcessGameServicePayload(packet);
    // "s", unknown services and envelopes without one: nothing to do.
}

void Network::ProcessRouterPayload(const Packets::Packet& packet) {
    const std::string_view endpoint = View(packet.Endpoint());
    if (endpoint == Endpoints::JoinAck) {
        // NetworkManager has already entered its acknowledged state when this runs, so the handler
        // and the account can send at once.
        if (RouterJoinAckHandler)
            RouterJoinAckHandler();
        if (g_account)
            g_account->OnRouterAck();
    } else if (endpoint == Endpoints::Heartbeat) {
        // The answer passes the same gate as other sends, so a heartbeat that arrives before the
        // join acknowledgement gets no reply.
        Send(Services::Router, Endpoints::HeartbeatAnswer, {}, 0);
    } else if (endpoint == Endpoints::ForceUpdate) {
        Log::Warning(kTag, "the router asks for an update");
        if (g_notices)
            g_notices->ShowUpdateRequired();
    } else if (endpoint == Endpoints::ServerError) {
        Log::Warning(kTag, "the router reports a server error");
        if (g_notices)
            g_notices->ShowServerError();
    }
}

void Network::ProcessUserServicePayload(const Packets::Packet& packet) {
    HandToAccount(packet);
}

void Network::ProcessMatchMakerPayload(const Packets::Packet& packet) {
    HandToAccount(packet);
}

void Network::ProcessGameServicePayload(const Packets::Packet&) {}

void Network::HandToAccount(const Packets::Packet& packet) {
    const auto* payload = packet.Payload();
    if (!g_account || !payload || payload->size() == 0)
        return;
    // Storage of its own: the payload's tables are read in place, aligned.
    const std::vector<std::uint8_t> bytes(payload->begin(), payload->end());
    // The endpoint points into the envelope and the bytes die with this function, so anything kept
    // for later needs a copy.
    g_account->OnMessage(View(packet.Endpoint()), bytes);
}

}  // namespace vexor::net::router

// Router frames reach the client's real dispatch: the verified envelope goes
// through Network to the account handlers (profile, room assignment, room
// refusal, notices), as NetworkManager hands it on. Any frame must leave the
// client standing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "core/EventManager.h"
#include "core/MainThreadQueue.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "frontend/UserManager.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "net/game/UDPManager.h"
#include "net/router/Network.h"
#include "protocol/ReadVerified.h"
#include "schema/router_generated.h"

namespace {

using namespace vexor;

struct Client {
    Client() {
        Log::SetSink([](LogLevel, std::string_view, std::string_view) {});
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        core::EventManager::Make();
        core::MainThreadQueue::initMainThreadQueue(false);
        hud::RegisterPopupPrefabs(app.GetResources());
        hud::CreatePopupLayer(app.GetEngine());
        hud::PopupManager::Make();
        frontend::UserManager::Make();
        // The game transport has targets of its own: once gone it is never
        // made again, so a room assignment opens no socket.
        if (auto* transport = net::game::UDPManager::Make())
            transport->GetNode().Destroy();
        app.Step();
    }
    engine::TestApplication app;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Client client;
    // Aligned storage of its own, as NetworkManager reads a frame.
    const std::vector<std::uint8_t> frame(data, data + size);
    if (const auto* packet = protocol::ReadVerified<Packets::Packet>(frame, "router envelope"))
        net::router::Network::OnMessage(*packet);
    client.app.Step();
    return 0;
}

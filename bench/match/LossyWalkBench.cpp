// The local avatar's prediction against the server's movement over a lossy
// link: a 30-second scripted walk on the shipped station, the client's input
// messages and the server's world states each carried by a LossyLink with
// 50 ms one way (100 ms round trip), at 0%, 10% and 20% loss. The server side
// is the room's own path: the message codec, InputQueue and StationMovement,
// a world state every other tick. Counters: corrections, inputs replayed by
// them, the error of each prediction against where the server put the avatar
// for the same input (max and mean), how far the shown avatar runs ahead of
// the server's at the same moment, the gap once both ends are at rest, and
// the steps the prediction stood still at its tolerance. Goal: no correction lossless, and
// a bounded error under loss.

#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/StationContent.h"
#include "content/StationPhysics.h"
#include "engine/bodies/Physics2D.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/VirtualJoystick.h"
#include "goals/Goal.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/PlayerController.h"
#include "net/channel/LossyLink.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"
#include "server/game/InputQueue.h"
#include "server/game/MessageCodec.h"
#include "server/game/StationMovement.h"

namespace vexor {
namespace {

using net::game::LinkConditions;
using net::game::LossyLink;
using protocol::GameUDPEndpoints;

constexpr double kTick = 1.0 / 60.0;
constexpr int kWalkTicks = 30 * 60;
constexpr int kDrainTicks = 60;
constexpr float kSpeed = 5;
constexpr double kOneWay = 0.05;
constexpr std::uint8_t kPlayer = 1;

struct Leg {
    Vec2 stick;
    int ticks;
};

// Runs into the lobby's walls and blockers, slides along them, rests; the
// script repeats until the 30 seconds are over.
const std::vector<Leg> kScript{
    {{1, 0}, 200},  {{0, 0}, 30},    {{1, 1}, 150},       {{-1, 0}, 90},       {{0, -1}, 260},
    {{0, 0}, 10},   {{-1, -1}, 200}, {{0.3f, 0.9f}, 120}, {{-0.6f, 0.2f}, 80}, {{0, 0}, 45},
    {{1, -1}, 240}, {{-1, 1}, 40},   {{0, 0}, 5},         {{0.01f, 1}, 60},
};

Vec2 StickAt(int tick) {
    int t = tick;
    for (;;) {
        for (const Leg& leg : kScript) {
            if (t < leg.ticks)
                return leg.stick;
            t -= leg.ticks;
        }
    }
}

// The client's transport seat: input messages go onto the uplink.
struct Uplink final : protocol::GameMessageSink {
    LossyLink* link = nullptr;
    double now = 0;
    void Send(GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload, bool) override {
        if (endpoint == GameUDPEndpoints::InputState)
            link->Send(payload, now);
    }
};

struct WalkResult {
    std::uint64_t corrections = 0;
    std::uint64_t replayed = 0;
    std::uint64_t ignored = 0;
    std::uint64_t stalled = 0;  // steps with the stick held and no input applied
    std::uint64_t compared = 0;
    double maxError = 0;
    double sumError = 0;
    double finalGap = 0;
    // The shown position ahead of the server's at the same moment.
    double maxLead = 0;
    double sumLead = 0;
    LossyLink::Counters up;
    LossyLink::Counters down;
};

class LossyWalk {
  public:
    LossyWalk(double loss, std::uint32_t seed)
        : _up(Conditions(loss), seed), _down(Conditions(loss), seed + 1) {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        const auto root = content::FindDataRoot();
        if (!root)
            return;
        auto loaded =
            content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
        auto clips = match::AvatarPrefab::LoadClips(*root);
        if (!loaded || !clips || loaded.value().spawnPoints.empty())
            return;
        const content::StationMap& map = loaded.value();
        auto station = content::StationPhysics::Build(engine::Physics2D::Current().World(), map);
        if (!station)
            return;
        _station.emplace(std::move(station.value()));
        std::string error;
        _server = server::game::StationMovement::Create(map, error);
        if (!_server)
            return;
        match::AvatarPrefab::Register(_app.App(), map.avatar, std::move(clips.value()));
        match::GameplayManager::Make()->GameSettings.MovementSpeed = kSpeed;
        _joystick =
            _app.GetEngine().CreateNode("Joystick")->AddComponent<engine::VirtualJoystick>();
        auto* node = _app.GetResources().Instantiate(match::AvatarPrefab::kPath).value();
        _avatar = node->GetComponent<match::PlayerController>();
        _avatar->Number = kPlayer;
        _spawn = map.spawnPoints[0];
        _avatar->SetSpawnPosition(_spawn);
        _avatar->SetIsCurrentPlayer(true, _joystick);
        _server->Place(kPlayer, _spawn);
        _serverAt = _spawn;
        _uplink.link = &_up;
        protocol::PacketHelper::SetSink(&_uplink);
    }
    ~LossyWalk() { protocol::PacketHelper::SetSink(nullptr); }

    bool Ok() const { return _avatar != nullptr; }

    WalkResult Run() {
        _predicted.assign(kWalkTicks + 1, {});
        _moved.assign(kWalkTicks + 1, {});
        for (int tick = 0; tick < kWalkTicks; ++tick) {
            const double now = tick * kTick;
            ClientStep(StickAt(tick), now);
            _up.Deliver(now, [this](std::span<const std::uint8_t> bytes) { ToServer(bytes); });
            ServerTick(tick, now);
            _down.Deliver(now, [this](std::span<const std::uint8_t> bytes) { ToClient(bytes); });
            const Vec2 lead = ClientAt() - _serverAt;
            _result.maxLead =
                std::max(_result.maxLead, static_cast<double>(std::hypot(lead.x, lead.y)));
            _result.sumLead += std::hypot(lead.x, lead.y);
        }
        // At rest until the last messages have landed: both ends must agree.
        for (int tick = kWalkTicks; tick < kWalkTicks + kDrainTicks; ++tick) {
            const double now = tick * kTick;
            ClientStep({}, now);
            _up.Deliver(now, [this](std::span<const std::uint8_t> bytes) { ToServer(bytes); });
            ServerTick(tick, now);
            _down.Deliver(now, [this](std::span<const std::uint8_t> bytes) { ToClient(bytes); });
        }
        return Summarise();
    }

  private:
    static LinkConditions Conditions(double loss) {
        LinkConditions c;
        c.dropRate = loss;
        c.latency = kOneWay;
        return c;
    }

    Vec2 ClientAt() const {
        const Vec3 at = _avatar->GetNode().WorldPosition();
        return {at.x, at.y};
    }

    // What the world's fixed step does for the local avatar.
    void ClientStep(Vec2 stick, double now) {
        _uplink.now = now;
        _joystick->SetAxes(stick);
        const bool applied = _avatar->ReadAndSendInputState(_sequence++);
        if (applied) {
            const std::uint32_t id = _avatar->ClientPredictionID() - 1;
            if (id < _predicted.size())
                _predicted[id] = ClientAt();
        } else {
            engine::Physics2D::Current().Simulate(static_cast<float>(kTick));
            if (stick.x != 0 || stick.y != 0)
                ++_result.stalled;
        }
    }

    void ToServer(std::span<const std::uint8_t> bytes) {
        const auto message = server::game::DecodeClientMessage(GameUDPEndpoints::InputState, bytes);
        const auto* input =
            message ? std::get_if<server::game::in::InputState>(&*message) : nullptr;
        if (input)
            _inputs.Accept(input->StartPredictionID, input->Inputs);
    }

    // The room's tick for one player: its inputs, then every other tick the
    // world state.
    void ServerTick(int tick, double now) {
        _inputs.BeginTick();
        while (auto input = _inputs.Take()) {
            _serverAt = _server->Step(kPlayer, {input->x * kSpeed, input->y * kSpeed});
            const std::uint32_t id = _inputs.Applied() - 1;
            if (id < _moved.size())
                _moved[id] = _serverAt;
            _lastMoved = id;
        }
        if (tick % 2 != 0)
            return;
        server::game::out::WorldState world;
        world.PlayerStates.push_back({kPlayer, _serverAt.x, _serverAt.y, _inputs.Applied()});
        _down.Send(server::game::EncodeServerMessage(world, _builder), now);
    }

    void ToClient(std::span<const std::uint8_t> bytes) {
        const auto* world = protocol::ReadVerifiedSilent<UDPPackets::WorldState>(bytes);
        if (!world || !world->PlayerStates())
            return;
        for (const auto* state : *world->PlayerStates()) {
            if (!state || state->PlayerIndex() != kPlayer)
                continue;
            const std::uint64_t before = _avatar->Corrections();
            const std::uint32_t ahead = _avatar->ClientPredictionID() - state->PredictionID();
            _avatar->OnReceiveState(*state);
            if (_avatar->Corrections() > before)
                _result.replayed += ahead;
        }
    }

    WalkResult Summarise() {
        for (std::uint32_t id = 0; _lastMoved && id <= *_lastMoved; ++id) {
            const Vec2 d = _predicted[id] - _moved[id];
            const double error = std::hypot(d.x, d.y);
            _result.maxError = std::max(_result.maxError, error);
            _result.sumError += error;
            ++_result.compared;
        }
        const Vec2 gap = ClientAt() - _serverAt;
        _result.finalGap = std::hypot(gap.x, gap.y);
        _result.corrections = _avatar->Corrections();
        _result.ignored = _avatar->IgnoredStates();
        _result.up = _up.GetCounters();
        _result.down = _down.GetCounters();
        return _result;
    }

    engine::TestApplication _app;
    LossyLink _up;
    LossyLink _down;
    Uplink _uplink;
    std::optional<content::StationPhysics> _station;
    std::unique_ptr<server::game::StationMovement> _server;
    server::game::InputQueue _inputs;
    flatbuffers::FlatBufferBuilder _builder{256};
    engine::VirtualJoystick* _joystick = nullptr;
    match::PlayerController* _avatar = nullptr;
    Vec2 _spawn;
    Vec2 _serverAt;
    std::uint16_t _sequence = 0;
    // Indexed by input id: where the prediction and the server put the avatar.
    std::vector<Vec2> _predicted;
    std::vector<Vec2> _moved;
    std::optional<std::uint32_t> _lastMoved;
    WalkResult _result;
};

void BM_LossyWalk(benchmark::State& state) {
    const double loss = static_cast<double>(state.range(0)) / 100;
    WalkResult result;
    for (auto _ : state) {
        state.PauseTiming();
        auto walk = std::make_unique<LossyWalk>(loss, 7);
        state.ResumeTiming();
        if (!walk->Ok()) {
            state.SkipWithError("no station map, avatar clips or server movement");
            return;
        }
        result = walk->Run();
        state.PauseTiming();
        walk.reset();
        state.ResumeTiming();
    }
    const auto corrections = static_cast<double>(result.corrections);
    if (loss == 0)
        bench::AtMost(state, "corrections", corrections, 0);  // a lossless walk never corrects
    else
        state.counters["corrections"] = corrections;
    state.counters["replayed_inputs"] = static_cast<double>(result.replayed);
    state.counters["max_error"] = result.maxError;
    state.counters["mean_error"] =
        result.compared ? result.sumError / static_cast<double>(result.compared) : 0;
    state.counters["final_gap"] = result.finalGap;
    state.counters["max_lead"] = result.maxLead;
    state.counters["mean_lead"] = result.sumLead / kWalkTicks;
    state.counters["inputs_compared"] = static_cast<double>(result.compared);
    state.counters["stalled_steps"] = static_cast<double>(result.stalled);
    state.counters["ignored_states"] = static_cast<double>(result.ignored);
    state.counters["up_dropped"] = static_cast<double>(result.up.dropped);
    state.counters["down_dropped"] = static_cast<double>(result.down.dropped);
}

BENCHMARK(BM_LossyWalk)
    ->ArgName("loss_pct")
    ->Arg(0)
    ->Arg(10)
    ->Arg(20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexor

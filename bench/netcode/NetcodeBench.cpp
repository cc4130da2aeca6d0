// Payload packets per second through our whole path (seal, loopback send,
// receive, open, queue) against plain libsodium sealing and opening the same
// sizes in the same run, and heap allocations per packet (goal: none).
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "common/Log.h"
#include "netcode/Client.h"
#include "netcode/ConnectToken.h"
#include "netcode/Server.h"

namespace {
std::atomic<uint64_t> g_allocations = 0;
}

void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// g++ takes free() in a replaced operator delete for a mismatch with new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using namespace vexor::netcode;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kProtocolId = 42;
constexpr double kTime = 1'700'000'000.0;

// The peer: plain libsodium sealing and opening one payload-sized message,
// measured right before our path so both see the same machine state.
double RawAeadRate(size_t size) {
    if (sodium_init() < 0)
        return 0;
    std::vector<uint8_t> message(size, 0x5A), sealed(size + 16), opened(size);
    uint8_t key[32] = {1}, nonce[12] = {}, ad[22] = {};
    constexpr int kRounds = 20000;
    int failures = 0;
    auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        nonce[4] = uint8_t(i);
        unsigned long long n = 0;
        crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), &n, message.data(), size, ad,
                                                  sizeof ad, nullptr, nonce, key);
        failures += crypto_aead_chacha20poly1305_ietf_decrypt(opened.data(), &n, nullptr,
                                                              sealed.data(), sealed.size(), ad,
                                                              sizeof ad, nonce, key) != 0;
        benchmark::DoNotOptimize(opened.data());
    }
    if (failures)
        return 0;
    return kRounds / std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_NetcodePayload(benchmark::State& state) {
    vexor::Log::SetMinLevel(vexor::LogLevel::Error);
    size_t size = size_t(state.range(0));
    Key privateKey = Key::Random();
    ServerConfig config;
    config.bindAddress = *Address::Parse("127.0.0.1:0");
    config.protocolId = kProtocolId;
    config.privateKey = privateKey;
    config.maxClients = 1;
    Server server(config);
    if (!server.Start(kTime))
        return state.SkipWithError("no socket");
    ConnectTokenParams params;
    params.protocolId = kProtocolId;
    params.createTimestamp = uint64_t(kTime);
    params.serverAddresses.Add(server.BoundAddress());
    Client client;
    client.Connect(*GenerateConnectToken(params, privateKey), false, kTime);
    double time = kTime;
    for (int i = 0; i < 50 && client.State() != ClientState::Connected; ++i) {
        client.Tick(time += 0.01);
        server.Update(time);
    }
    if (client.State() != ClientState::Connected)
        return state.SkipWithError("no connection");

    std::vector<uint8_t> payload(size, 0x5A);
    uint64_t received = 0;
    double raw = RawAeadRate(size);
    uint64_t allocationsBefore = g_allocations.load();
    auto start = Clock::now();
    for (auto _ : state) {
        client.Send(payload);
        server.Update(time);  // the clock stands still: no keep-alives, no timeouts
        while (server.ReceivePayload(0))
            ++received;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    uint64_t allocations = g_allocations.load() - allocationsBefore;
    double rate = double(state.iterations()) / seconds;
    if (received != uint64_t(state.iterations()))
        state.SkipWithError("payloads lost on loopback");
    state.counters["packets_per_s"] = rate;
    state.counters["raw_aead_per_s"] = raw;
    state.counters["ratio_vs_raw"] = raw > 0 ? rate / raw : 0;
    state.counters["allocs_per_packet"] = double(allocations) / double(state.iterations());
}

BENCHMARK(BM_NetcodePayload)->Arg(16)->Arg(128)->Arg(512)->Arg(1200);

}  // namespace

/*
 * Checks that spreading work over threads changes nothing but the speed. One test runs many short
 * rounds on pools of several sizes and counts how often each index ran and how many threads took
 * part. The other plays the same seeded rooms twice, on one thread and on four, and compares the
 * bytes that each room sent.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/Log.h"
#include "content/StationContent.h"
#include "server/game/MessageCodec.h"
#include "server/game/RoomRegistry.h"
#include "server/game/ServerContent.h"
#include "server/game/WorkerPool.h"

namespace vexor::server::game {
namespace {

TEST(WorkerPool, EveryIndexRunsOnceARoundOnNoMoreThreadsThanTheGrainAllows) {
    struct Case {
        int threads;
        std::size_t count;
        std::size_t grain;
        std::size_t mostThreads;  // the caller and the helpers worth waking
    };
    // The bound is the smaller of the thread count and the count divided by the grain, rounded up,
    // but at least 1: 20 indices at grain 8 make 3 shares, so 3 of 8 threads. A grain of 0 acts
    // like 1, and 0 threads act like one.
    const Case cases[] = {
        {1, 5, 1, 1},    {4, 0, 1, 1}, {4, 1, 1, 1},  {4, 3, 1, 3}, {4, 64, 1, 4},
        {8, 1000, 1, 8}, {0, 2, 1, 1}, {8, 20, 8, 3}, {8, 7, 8, 1}, {8, 1000, 0, 8},
    };
    for (const auto& c : cases) {
        WorkerPool pool(c.threads);
        EXPECT_EQ(pool.Threads(), std::max(c.threads, 1));
        // The counters are atomic so that an index wrongly run by two threads at once is still
        // counted twice.
        std::vector<std::atomic<int>> runs(c.count);
        std::vector<std::thread::id> ranOn(c.count);
        std::set<std::thread::id> threads;
        // Many short rounds back to back: a helper late for one round must
        // not take indices of the next.
        for (int round = 0; round < 200; ++round) {
            pool.Run(c.count, c.grain, [&](std::size_t i) {
                runs[i].fetch_add(1);
                ranOn[i] = std::this_thread::get_id();
            });
            // ranOn is read without a lock, which is sound only because Run returns after the
            // whole round is done.
            threads.insert(ranOn.begin(), ranOn.end());
            EXPECT_LE(threads.size(), c.mostThreads) << c.threads << " threads, " << c.count;
            // The bound holds for one round; different helpers may wake for the next.
            threads.clear();
        }
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(runs[i].load(), 200) << c.threads << " threads, index " << i;
    }
}

// Sixteen seeded rooms of ten players on the shipped station, walking in
// patterns of their own through the countdown into the game. What each
// room sends, byte for byte, must not depend on how many threads ran them.
std::vector<std::vector<uint8_t>> PlaySeededRooms(const ServerContent& content, int threads) {
    constexpr int kRooms = 16;
    constexpr int kPlayers = 10;
    RoomRegistry registry(content.catalogue, content.layout, content.movement);
    WorkerPool pool(threads);
    std::vector<std::string> ids;
    for (int r = 0; r < kRooms; ++r) {
        ids.push_back("ROOM" + std::to_string(10 + r));
        EXPECT_TRUE(registry.Create(
            {ids.back(), RoomProfile::Fast(), false, static_cast<uint64_t>(r + 1)}, 0));
        for (int p = 0; p < kPlayers; ++p)
            registry.Join(ids.back(), ids.back(), "u" + std::to_string(p), "p");
    }
    std::vector<std::vector<uint8_t>> sent(kRooms);
    flatbuffers::FlatBufferBuilder builder;
    double now = 0;
    for (int tick = 0; tick < 300; ++tick) {
        for (int r = 0; r < kRooms; ++r) {
            auto* room = registry.Find(ids[static_cast<std::size_t>(r)]);
            for (uint8_t n = 1; n <= kPlayers; ++n) {
                // The direction changes every 20 ticks and is shifted by room and player: tick 0,
                // room 0, player 1 gives turn 1, a push along +y.
                const int turn = (tick / 20 + r + n) % 4;
                const Vec2 stick{turn == 0   ? 1.f
                                 : turn == 2 ? -1.f
                                             : 0.f,
                                 turn == 1   ? 1.f
                                 : turn == 3 ? -1.f
                                             : 0.f};
                room->Receive(n,
                              in::InputState{room->Players().Find(n)->inputs.Applied(), {stick}});
            }
        }
        now += 1.0 / 60;
        // Only this call uses the pool. Inputs go in before it and outboxes are emptied after it,
        // both on the calling thread.
        registry.Update(now, pool, [](Room&) {});
        for (int r = 0; r < kRooms; ++r) {
            auto& bytes = sent[static_cast<std::size_t>(r)];
            for (const auto& o : registry.Find(ids[static_cast<std::size_t>(r)])->TakeOutbox()) {
                // The recipient goes in ahead of the payload, low byte first, so equal payloads
                // sent to different players, or in another order, also show as a difference.
                bytes.push_back(static_cast<uint8_t>(o.to));
                bytes.push_back(static_cast<uint8_t>(o.to >> 8));
                auto payload = EncodeServerMessage(o.message, builder);
                bytes.insert(bytes.end(), payload.begin(), payload.end());
            }
        }
    }
    // The 300 ticks make 5 seconds; a room still in its lobby would leave the game itself out of
    // the comparison.
    for (const auto& id : ids)
        EXPECT_TRUE(registry.Find(id)->IsStarted()) << id;
    return sent;
}

TEST(WorkerPool, SeededRoomsPlayTheSameOnOneThreadAndOnSeveral) {
    Log::SetMinLevel(LogLevel::Warning);
    auto root = content::FindDataRoot();
    ASSERT_TRUE(root) << "no built Configs/ folder";
    std::string error;
    auto content = ServerContent::Load(*root, error);
    ASSERT_TRUE(content) << error;
    const auto alone = PlaySeededRooms(*content, 1);
    const auto spread = PlaySeededRooms(*content, 4);
    ASSERT_EQ(alone.size(), spread.size());
    EXPECT_NE(alone[0], alone[1]) << "the seeds and walks tell the rooms apart";
    for (std::size_t r = 0; r < alone.size(); ++r)
        EXPECT_EQ(alone[r], spread[r]) << "room " << r;
    Log::SetMinLevel(LogLevel::Info);
}

}  // namespace
}  // namespace vexor::server::game

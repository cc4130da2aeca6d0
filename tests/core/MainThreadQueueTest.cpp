/*
 * Checks that actions posted from any thread run on the main thread, in the frame pass they were
 * posted for: update, late update or fixed update. Posts wait in queues until the executer made by
 * initMainThreadQueue drains them as the application steps. Leftovers are dropped when their
 * application ends.
 */
#include "core/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CoreTestApp.h"

namespace vexor::core {
namespace {

class MainThreadQueueTest : public testing::CoreTest {
  protected:
    MainThreadQueueTest() { MainThreadQueue::initMainThreadQueue(false); }
    // A frame with exactly one fixed step.
    void Frame() { app.Step(1.0 / 60.0); }
};

TEST_F(MainThreadQueueTest, BurstFromAnotherThreadRunsInOrderOnTheMainThreadAtTheNextFixedStep) {
    constexpr int kBurst = 500;
    const std::thread::id mainThread = std::this_thread::get_id();
    // Needs no lock, because the actions touch it on the main thread only; allOnMain checks
    // exactly that.
    std::vector<int> ran;
    bool allOnMain = true;
    std::thread worker([&] {
        for (int n = 0; n < kBurst; ++n) {
            MainThreadQueue::executeInFixedUpdate([&, n] {
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                ran.push_back(n);
            });
        }
    });
    worker.join();
    // All 500 posts are in by now, yet none may have run on the worker or before a frame.
    EXPECT_TRUE(ran.empty());
    Frame();
    // Fatal, because the loop below indexes up to kBurst.
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kBurst));
    for (int n = 0; n < kBurst; ++n)
        ASSERT_EQ(ran[n], n);
    EXPECT_TRUE(allOnMain);
}

TEST_F(MainThreadQueueTest, EachQueueRunsOncePerPassAndLaterPostsWaitForTheNextPass) {
    using Post = void (*)(MainThreadQueue::Action);
    const Post posts[] = {&MainThreadQueue::executeInUpdate, &MainThreadQueue::executeInLateUpdate,
                          &MainThreadQueue::executeInFixedUpdate};
    for (Post post : posts) {
        int first = 0;
        int second = 0;
        post([&, post] {
            ++first;
            // Posted while its own queue is being drained. If it ran in the same pass, an action
            // that reposts itself would never let the pass end.
            post([&] { ++second; });
        });
        Frame();
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 0);
        Frame();
        EXPECT_EQ(second, 1);
        // A third frame shows that neither action is repeated.
        Frame();
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 1);
    }
}

TEST_F(MainThreadQueueTest, PostersRaceTheDrainingMainThreadWithoutLoss) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    // Last number seen from each thread; -1 lets the first action, n = 0, pass the n - 1 check.
    std::vector<int> lastSeen(kThreads, -1);
    bool ordered = true;
    int total = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int n = 0; n < kEach; ++n) {
                MainThreadQueue::executeInLateUpdate([&, t, n] {
                    // Order is required within one thread's posts, not between threads.
                    ordered = ordered && lastSeen[t] == n - 1;
                    lastSeen[t] = n;
                    ++total;
                });
            }
        });
    }
    while (total < kThreads * kEach) {
        Frame();
        // A cap on frames, so a lost action fails the count below instead of hanging the test.
        if (app.GetEngine().FrameCount() > 100000)
            break;
    }
    for (auto& worker : workers)
        worker.join();
    // Runs whatever was posted after the last frame if the cap ended the loop early.
    Frame();
    EXPECT_EQ(total, kThreads * kEach);
    EXPECT_TRUE(ordered);
}

TEST(MainThreadQueueLifetime, ActionsWaitForTheExecuterAndDieWithIt) {
    int ran = 0;
    {
        engine::TestApplication app;
        MainThreadQueue::executeInUpdate([&] { ++ran; });
        app.Step();
        EXPECT_EQ(ran, 0);  // no executer yet
        MainThreadQueue::initMainThreadQueue(false);
        app.Step();
        EXPECT_EQ(ran, 1);
        // No step follows, so this action is still queued when the application is destroyed.
        MainThreadQueue::executeInUpdate([&] { ++ran; });
    }
    // Left over when its application ended: dropped, not run by the next.
    engine::TestApplication next;
    MainThreadQueue::initMainThreadQueue(false);
    next.Step();
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace vexor::core

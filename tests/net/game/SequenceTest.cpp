/*
 * Checks 16-bit sequence numbers that stay ordered when they wrap from 65535 to 0, and the ring
 * that stores values under them. Order and distance follow the shorter way round the number
 * circle.
 */
#include <gtest/gtest.h>

#include "net/channel/Sequence.h"
#include "net/channel/SequenceBuffer.h"

namespace vexor::net::game {
namespace {

TEST(Sequence, OrdersAcrossTheWrap) {
    struct Case {
        std::uint16_t a, b;
        bool less;
        int distance;  // Distance(b, a)
    };
    // From 65500 to 20 is 36 steps to the wrap and 20 more, so the distance is 56.
    const Case cases[] = {
        {1, 2, true, 1},           {2, 1, false, -1},       {65535, 0, true, 1},
        {65500, 20, true, 56},     {20, 65500, false, -56}, {0, 32767, true, 32767},
        {0, 32769, false, -32767}, {7, 7, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(Sequence(c.a) < Sequence(c.b), c.less);
        EXPECT_EQ(Distance(Sequence(c.b), Sequence(c.a)), c.distance);
    }
    // Exactly half a lap apart: still a strict total order.
    EXPECT_NE(Sequence(0) < Sequence(32768), Sequence(32768) < Sequence(0));
    EXPECT_EQ((Sequence(65535) + 1).value, 0);
}

TEST(SequenceBuffer, SlotForgetsANumberOverwrittenALapLater) {
    SequenceBuffer<int, 32> ring;
    ring.Insert(3) = 30;
    ASSERT_NE(ring.Find(3), nullptr);
    EXPECT_EQ(*ring.Find(3), 30);
    // 35 mod 32 is 3, so this takes the slot of number 3. The slot remembers the full number,
    // which lets Find(3) return null instead of 350.
    ring.Insert(35) = 350;
    EXPECT_EQ(ring.Find(3), nullptr);
    EXPECT_EQ(*ring.Find(35), 350);
    EXPECT_EQ(ring.SequenceAt(3), Sequence(35));
    // Across the wrap, 65535 and 31 are neighbours in different slots.
    ring.Insert(65535) = 1;
    EXPECT_TRUE(ring.Exists(65535));
    EXPECT_TRUE(ring.Exists(35));
    ring.Reset();
    EXPECT_FALSE(ring.Exists(35));
    EXPECT_FALSE(ring.Occupied(3));
}

}  // namespace
}  // namespace vexor::net::game

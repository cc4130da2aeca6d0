// Whole-message shapes that peers rely on: which fields a default-valued
// message leaves out, which empty values are still written, and the defaults
// a reader sees for absent fields.

#include <gtest/gtest.h>

#include "VtableProbe.h"
#include "schema/config_generated.h"
#include "schema/game_generated.h"
#include "schema/router_generated.h"

namespace {

using vexor::testing::ProbeRoot;
using Builder = flatbuffers::FlatBufferBuilder;

// Builds messages with the generated builders and checks them from two sides. ProbeRoot reads the
// vtable from the raw bytes to show which fields were written, and Verified hands out the
// accessors, which fill in defaults for absent fields. Fields are named by vtable offset, 4 + 2 *
// slot, so {4, 6} means slots 0 and 1. Both helpers only view the builder's buffer, so the builder
// must be finished first and must outlive the results.
std::span<const std::uint8_t> Bytes(const Builder& b) {
    return {b.GetBufferPointer(), b.GetSize()};
}

// Returns null when verification fails, so tests assert on the result before reading. The null
// argument means no file identifier is required.
template <typename T>
const T* Verified(const Builder& b) {
    flatbuffers::Verifier verifier(b.GetBufferPointer(), b.GetSize());
    return verifier.VerifyBuffer<T>(nullptr) ? flatbuffers::GetRoot<T>(b.GetBufferPointer())
                                             : nullptr;
}

TEST(WireShape, HeartbeatAnswerCarriesOnlyServiceAndEndpoint) {
    Builder b(128);
    // What the envelope builder writes for "HBA": sequence 0, no payload, no user id.
    b.Finish(Packets::CreatePacketDirect(b, "r", "HBA", nullptr, 0, nullptr));

    // Null strings and vectors are not created, and a sequence equal to its default is not stored,
    // which leaves slots 0 and 1.
    EXPECT_EQ(ProbeRoot(Bytes(b)).PresentVtableOffsets(), (std::vector<int>{4, 6}));
    const auto* packet = Verified<Packets::Packet>(b);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Service()->str(), "r");
    EXPECT_EQ(packet->Endpoint()->str(), "HBA");
    EXPECT_EQ(packet->Payload(), nullptr);
}

// An empty string is not the same as a null one: "" is written as a string of length 0 and takes
// slot 3, offset 10, whereas nullptr would leave the slot absent and UserID() null.
TEST(WireShape, RouterJoinOfANewUserWritesAnEmptyUserID) {
    Builder b(128);
    b.Finish(Packets::CreateRouterJoinDirect(b, 1, "1.0", "device", ""));

    EXPECT_EQ(ProbeRoot(Bytes(b)).PresentVtableOffsets(), (std::vector<int>{4, 6, 8, 10}));
    const auto* join = Verified<Packets::RouterJoin>(b);
    ASSERT_NE(join, nullptr);
    ASSERT_NE(join->UserID(), nullptr);
    EXPECT_EQ(join->UserID()->size(), 0u);
}

// A count of 0 equals the field's default, so only the code in slot 0 is written, and the reader
// still gets 0.
TEST(WireShape, JoinMatchLeavesVexorCountOut) {
    Builder b(64);
    b.Finish(UDPPackets::CreateJoinMatchDirect(b, "ABC123", 0));

    EXPECT_EQ(ProbeRoot(Bytes(b)).PresentVtableOffsets(), std::vector<int>{4});
    const auto* join = Verified<UDPPackets::JoinMatch>(b);
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->VexorCount(), 0);
}

TEST(WireShape, VisionRadiiDefaultToSixAndTen) {
    Builder empty(64);
    // A table with no fields at all, so the values read below come from the schema's defaults.
    empty.Finish(UDPPackets::OnlineGameSettingsBuilder(empty).Finish());
    const auto* settings = Verified<UDPPackets::OnlineGameSettings>(empty);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->CrewVisionRadius(), 6);
    EXPECT_EQ(settings->VexorVisionRadius(), 10);
    EXPECT_EQ(settings->MinPlayers(), 0);
    EXPECT_EQ(settings->PrivateRoomStartTimeInSeconds(), 0);

    // The defaults themselves are not written; a radius of 0 is.
    Builder b(64);
    UDPPackets::OnlineGameSettingsBuilder sb(b);
    sb.add_CrewVisionRadius(6);
    sb.add_VexorVisionRadius(0);
    b.Finish(sb.Finish());
    // Offset 34 is slot 15, the Vexor radius: its 0 differs from the default 10 and is stored,
    // while the crew radius of 6 equals its default and is dropped.
    EXPECT_EQ(ProbeRoot(Bytes(b)).PresentVtableOffsets(), std::vector<int>{34});
    EXPECT_EQ(Verified<UDPPackets::OnlineGameSettings>(b)->VexorVisionRadius(), 0);
}

// Pins the numbering around the reserved slot: slot 4 is at offset 12, with Hat at 14 and Pet at
// 16. If the reserved field were taken out of the schema without keeping its place, the two would
// move down and be read from the wrong slots.
TEST(WireShape, PlayerWithServerSlotFourReadsHatAndPet) {
    Builder b(128);
    UDPPackets::PlayerBuilder pb(b);
    pb.add_Number(2);
    pb.add_reserved4(0xEE);
    pb.add_Hat(5);
    pb.add_Pet(3);
    b.Finish(pb.Finish());

    const auto layout = ProbeRoot(Bytes(b));
    EXPECT_EQ(layout.PresentVtableOffsets(), (std::vector<int>{4, 12, 14, 16}));
    const auto* player = Verified<UDPPackets::Player>(b);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Number(), 2);
    EXPECT_EQ(player->Hat(), 5);
    EXPECT_EQ(player->Pet(), 3);
    EXPECT_EQ(player->Name(), nullptr);
}

// Leaves out the trailing arguments; absent fields pass verification and read as null or false.
TEST(WireShape, ProfileWithoutClientSettingsIsValid) {
    Builder b(128);
    b.Finish(Packets::CreateUserGetResponseDirect(b, "u1", "Ann"));
    const auto* profile = Verified<Packets::UserGetResponse>(b);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->ClientSettings(), nullptr);
    EXPECT_FALSE(profile->HasUpdate());
}

TEST(WireShape, TaskCatalogueNestsStepsAsTasks) {
    using namespace Vexor::Config;
    Builder b(256);
    // Built from the inside out, step, set, task, then config, because a table can only refer to
    // objects already finished in the buffer.
    std::vector<flatbuffers::Offset<Task>> steps{
        CreateTaskDirect(b, 0, "Step", nullptr, nullptr, nullptr, "Panels/B", nullptr, 12)};
    std::vector<flatbuffers::Offset<SubTaskSet>> sets{CreateSubTaskSetDirect(b, &steps)};
    std::vector<flatbuffers::Offset<Task>> tasks{
        CreateTaskDirect(b, 1, "Fix", nullptr, "Long", nullptr, "Panels/A", &sets, 11)};
    b.Finish(CreateTasksConfigDirect(b, nullptr, &tasks));

    const auto* config = Verified<TasksConfig>(b);
    ASSERT_NE(config, nullptr);
    const auto* task = config->Tasks()->Get(0);
    EXPECT_EQ(task->Type()->str(), "Long");
    const auto* step = task->SubTaskSets()->Get(0)->SubTasks()->Get(0);
    EXPECT_EQ(step->TaskObjectID(), 12);
    EXPECT_EQ(step->PanelFile()->str(), "Panels/B");
    // The step was created with a null type, so the field is absent rather than an empty string.
    EXPECT_EQ(step->Type(), nullptr);
}

}  // namespace

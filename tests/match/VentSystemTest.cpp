/*
 * Checks which vents are connected, how the arrows follow the active vent, and what an arrow asks
 * of the server. The fixture builds sixteen vents under one parent, gives each the arrows of its
 * destinations and passes the parent to the VentSystem. Pressing an arrow sends a message through
 * the global PacketHelper sink, where Requests decodes it and keeps the vent number. The table
 * itself is tested both against fixed expectations and against the map file.
 */
#include "match/VentSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "content/StationContent.h"
#include "content/StationMap.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "match/Vent.h"
#include "match/World.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"

namespace vexor::match {
namespace {

// A set makes the comparisons independent of the order of the destinations. It also merges
// duplicates, so the size checks count distinct vents.
std::set<int> Destinations(const VentSystem& system, int vent) {
    const auto to = system.GetDestinations(vent);
    return {to.begin(), to.end()};
}

// The vents the server is asked to move to.
struct Requests : protocol::GameMessageSink {
    std::vector<int> navigateTo;
    void Send(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload,
              bool) override {
        // Other messages, such as those the World may send itself, are not part of what the tests
        // compare.
        if (endpoint != protocol::GameUDPEndpoints::NavigateToVent)
            return;
        flatbuffers::Verifier verifier(payload.data(), payload.size());
        // On a malformed payload the assertion fails the test and returns, so the unverified bytes
        // are never read as a message.
        ASSERT_TRUE(verifier.VerifyBuffer<UDPPackets::NavigateToVent>());
        navigateTo.push_back(
            flatbuffers::GetRoot<UDPPackets::NavigateToVent>(payload.data())->VentIndex());
    }
};

// The world with the vents of the map under one parent, as the game scene
// holds them, each with its arrows.
class VentSystemTest : public ::testing::Test {
  protected:
    VentSystemTest() {
        // The sink is in place before the World is added, so nothing it sends meets an unset sink.
        protocol::PacketHelper::SetSink(&requests);
        engine::Node* root = app.GetEngine().CreateNode("World");
        root->AddComponent<World>();
        system = root->AddComponent<VentSystem>();
        vents = root->CreateChild("Vents");
        for (int n = 1; n <= content::StationMap::kVentCount; ++n) {
            auto* vent = vents->CreateChild("Vent" + std::to_string(n))->AddComponent<Vent>();
            // The arrows become children in the order of GetDestinations, which the click test
            // relies on when it expects 10 before 12.
            for (int to : system->GetDestinations(n))
                vent->AddArrow(to);
        }
        system->SetVents(vents);
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // sink still exists.
    ~VentSystemTest() override { protocol::PacketHelper::SetSink(nullptr); }

    // Needs a vent number that exists and has arrows, since both lookups are used unchecked.
    bool Shown(int vent) const {
        return system->GetVent(vent)->FindChild(Vent::kPointers)->ActiveSelf();
    }

    std::vector<int> ShownVents() const {
        std::vector<int> shown;
        for (int n = 1; n <= content::StationMap::kVentCount; ++n) {
            if (Shown(n))
                shown.push_back(n);
        }
        return shown;
    }

    Requests requests;
    engine::TestApplication app;
    VentSystem* system = nullptr;
    engine::Node* vents = nullptr;
};

TEST_F(VentSystemTest, TheNetworkIsSymmetricWithTwoTrianglesAndPairs) {
    // Six vents form two triangles with two destinations each; the other ten form five pairs with
    // one each.
    const std::set<int> triangles = {1, 2, 3, 10, 11, 12};
    for (int n = 1; n <= content::StationMap::kVentCount; ++n) {
        SCOPED_TRACE("vent " + std::to_string(n));
        const std::set<int> to = Destinations(*system, n);
        EXPECT_EQ(to.size(), triangles.contains(n) ? 2u : 1u);
        EXPECT_FALSE(to.contains(n));
        // Each connection must lead back: vent 1 lists 2 and 3, so both of those must list 1.
        for (int back : to)
            EXPECT_TRUE(Destinations(*system, back).contains(n)) << "from " << back;
    }
    EXPECT_EQ(Destinations(*system, 1), (std::set<int>{2, 3}));
    EXPECT_EQ(Destinations(*system, 2), (std::set<int>{1, 3}));
    EXPECT_EQ(Destinations(*system, 10), (std::set<int>{11, 12}));
    EXPECT_EQ(Destinations(*system, 12), (std::set<int>{10, 11}));
    // 0 and 17 lie just outside the range 1 to 16 and give an empty list instead of an error.
    EXPECT_TRUE(system->GetDestinations(0).empty());
    EXPECT_TRUE(system->GetDestinations(17).empty());
}

// The scene is built from the map file, which the server reads too.
TEST_F(VentSystemTest, TheShippedMapHasTheSameNetwork) {
    const auto root = content::FindDataRoot();
    ASSERT_TRUE(root) << "no built data folder";
    const auto map =
        content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
    ASSERT_TRUE(map) << map.error().ToString();
    // The equal count matters because the loop below only visits vents that the map contains.
    ASSERT_EQ(map->vents.size(), static_cast<std::size_t>(content::StationMap::kVentCount));
    for (const content::Vent& vent : map->vents) {
        EXPECT_EQ(std::set<int>(vent.connections.begin(), vent.connections.end()),
                  Destinations(*system, vent.number))
            << vent.Name();
    }
}

TEST_F(VentSystemTest, ReplacingTheNetworkCopiesIt) {
    VentSystem::VentConnections network = {{1, {2}}, {2, {1}}};
    system->SetVentConnections(network);
    // The caller's list for vent 1 is now {2, 3}, but the system must still answer {2}.
    network[1].push_back(3);
    EXPECT_EQ(Destinations(*system, 1), (std::set<int>{2}));
    // The new table replaces the old one as a whole, so vent 3, which had destinations before, now
    // has none.
    EXPECT_TRUE(system->GetDestinations(3).empty());
}

TEST_F(VentSystemTest, VentNumbersNameTheChildren) {
    EXPECT_EQ(system->GetVent(1)->Name(), "Vent1");
    EXPECT_EQ(system->GetVent(16)->Name(), "Vent16");
    // Numbers count from 1, so 0 is outside as well as 17, and the lookup returns null for them.
    for (int outside : {0, -1, 17, 255})
        EXPECT_EQ(system->GetVent(outside), nullptr) << outside;
}

TEST_F(VentSystemTest, MovingFromVentOneToThreeMovesTheArrows) {
    EXPECT_TRUE(ShownVents().empty()) << "arrows start hidden";
    system->ShowDestinations(1);  // entered vent 1
    EXPECT_EQ(ShownVents(), (std::vector<int>{1}));

    // Moved to 3: the world hides the arrows of the vent it was in, then
    // shows those of the new one.
    system->HideDestinations(*system->GetVent(1));
    system->ShowDestinations(3);
    EXPECT_EQ(ShownVents(), (std::vector<int>{3}));
    EXPECT_EQ(system->ActiveVent(), system->GetVent(3));

    // Showing another hides the shown ones first.
    system->ShowDestinations(*system->GetVent(10));
    EXPECT_EQ(ShownVents(), (std::vector<int>{10}));

    // Leaving by number hides them and keeps the vent active; the plain
    // form forgets it.
    system->HideDestinations(10);
    EXPECT_TRUE(ShownVents().empty());
    EXPECT_EQ(system->ActiveVent(), system->GetVent(10));
    system->HideDestinations();
    EXPECT_EQ(system->ActiveVent(), nullptr);
    system->HideDestinations();  // nothing active: nothing to do
    // An unknown number shows nothing and does not become the active vent.
    system->ShowDestinations(99);
    EXPECT_TRUE(ShownVents().empty());
    EXPECT_EQ(system->ActiveVent(), nullptr);
}

TEST_F(VentSystemTest, EachArrowAsksTheServerForItsDestination) {
    system->ShowDestinations(11);
    // The reference stays usable after the arrows are hidden, because hiding deactivates the node
    // and does not destroy it.
    engine::Node& pointers = *system->GetVent(11)->FindChild(Vent::kPointers);
    ASSERT_EQ(pointers.ChildCount(), 2u);
    for (std::size_t i = 0; i < pointers.ChildCount(); ++i)
        EXPECT_TRUE(pointers.Child(i)->GetComponent<engine::Button>()->Click());
    // One request per click, in child order: 10 first, then 12.
    EXPECT_EQ(requests.navigateTo, (std::vector<int>{10, 12}));

    // Hidden arrows cannot be pressed.
    requests.navigateTo.clear();
    // The earlier requests are cleared first, so an empty list afterwards proves that the refused
    // click sent nothing.
    system->HideDestinations();
    EXPECT_FALSE(pointers.Child(0)->GetComponent<engine::Button>()->Click());
    EXPECT_TRUE(requests.navigateTo.empty());
}

}  // namespace
}  // namespace vexor::match

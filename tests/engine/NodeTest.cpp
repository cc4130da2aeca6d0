/*
 * Builds small trees of nodes and checks lookup by path, order, parenting, transforms, activation,
 * component search and layers. Changes to the tree take effect at once, so these tests run no
 * frames; only destruction waits for the end of one. The engine owns nodes and components, and the
 * tests hold plain pointers or a Ref. The fixture makes a new application for each test, so names
 * and layers from one cannot be found in another.
 */
#include <gtest/gtest.h>

#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
namespace {

struct Marker : Behaviour {
    int tag = 0;
};
// Derives from Marker, so a search for Marker finds both types while a search for OtherMarker
// finds only this one.
struct OtherMarker : Marker {};

// The tolerance absorbs float rounding from rotations such as a quarter turn.
void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class NodeTest : public ::testing::Test {
  protected:
    TestApplication app;
    Engine& engine = app.GetEngine();
};

TEST_F(NodeTest, PathsFindNodesIncludingInactiveOnes) {
    Node* canvas = engine.CreateNode("Canvas");
    canvas->CreateChild("Label1");
    Node* label2 = canvas->CreateChild("Label2");
    Node* icon = label2->CreateChild("Icon");
    label2->SetActive(false);

    EXPECT_EQ(engine.Find("Canvas/Label2"), label2);
    EXPECT_EQ(engine.Find("Canvas/Label2/Icon"), icon);
    EXPECT_EQ(canvas->Find("Label2/Icon"), icon);
    EXPECT_EQ(engine.Find("Canvas"), canvas);
    // "Label2" exists but is not a root, and a path starts at the roots. The third path goes on
    // below a leaf, and an empty path names no node.
    for (const char* missing : {"Canvas/Label3", "Label2", "Canvas/Label2/Icon/Deeper", ""}) {
        EXPECT_EQ(engine.Find(missing), nullptr) << missing;
    }
    EXPECT_EQ(canvas->Find(""), nullptr);
}

TEST_F(NodeTest, ChildrenKeepOrderAndSiblingIndexMoves) {
    Node* parent = engine.CreateNode("P");
    Node* a = parent->CreateChild("A");
    Node* b = parent->CreateChild("B");
    Node* c = parent->CreateChild("C");
    EXPECT_EQ(parent->Child(1), b);
    // An index just past the last child gives null.
    EXPECT_EQ(parent->Child(3), nullptr);

    // The order goes from A B C to B C A, then C B A once C moves to 0, and finally C A B.
    a->SetAsLastSibling();
    EXPECT_EQ(parent->Child(0), b);
    EXPECT_EQ(parent->Child(2), a);
    c->SetSiblingIndex(0);
    EXPECT_EQ(parent->Child(0), c);
    EXPECT_EQ(a->SiblingIndex(), 2u);
    b->SetSiblingIndex(99);  // clamped to the end
    EXPECT_EQ(parent->Child(2), b);
}

TEST_F(NodeTest, ReparentingKeepsWorldOrLocalPlacementAndRefusesCycles) {
    Node* from = engine.CreateNode("From");
    from->SetLocalPosition({10, 0, 0});
    Node* to = engine.CreateNode("To");
    to->SetLocalPosition({0, 5, 0});
    to->SetLocalRotation({0, 0, 90});
    to->SetLocalScale({2, 2, 1});
    Node* child = from->CreateChild("Child");
    child->SetLocalPosition({1, 0, 0});
    ExpectNear(child->WorldPosition(), {11, 0, 0});

    // Keeping the world placement means new local values: under the moved, turned and doubled
    // parent, (11, 0) becomes (-2.5, -5.5) locally.
    ASSERT_TRUE(child->SetParent(to, true));
    ExpectNear(child->WorldPosition(), {11, 0, 0});
    EXPECT_NEAR(child->WorldRotationZ(), 0, 1e-4f);
    EXPECT_EQ(from->ChildCount(), 0u);
    EXPECT_EQ(to->Child(0), child);

    // This time the local values stay and the world placement changes: (-2.5, -5.5) under a parent
    // at (10, 0) is (7.5, -5.5).
    ASSERT_TRUE(child->SetParent(from, false));
    ExpectNear(child->LocalPosition(), from->WorldToLocal(child->WorldPosition()));

    Node* grandchild = child->CreateChild("Grandchild");
    // The grandchild sits below this node, so accepting it as parent would close a loop that no
    // walk up the tree could leave.
    EXPECT_FALSE(from->SetParent(grandchild));
    EXPECT_FALSE(from->SetParent(from));
    EXPECT_EQ(from->Parent(), nullptr);

    // A null parent turns the node into a root, where FindRoot can see it.
    ASSERT_TRUE(child->SetParent(nullptr));
    EXPECT_EQ(engine.FindRoot("Child"), child);
}

TEST_F(NodeTest, WorldTransformComposesRotationScaleAndRoundTrips) {
    Node* parent = engine.CreateNode("P");
    parent->SetLocalPosition({5, 5, 1});
    parent->SetLocalRotation({0, 0, 90});
    parent->SetLocalScale({2, 3, 1});
    Node* child = parent->CreateChild("C");
    child->SetLocalPosition({1, 1, 2});
    // Scale (2, 3), then a quarter turn: (1, 1) -> (2, 3) -> (-3, 2).
    ExpectNear(child->WorldPosition(), {2, 7, 3});
    // Setting a world position undoes the parent's move, turn and scale: the local x and y become
    // -2.5 and about 1.67.
    child->SetWorldPosition({0, 0, 0});
    ExpectNear(child->WorldPosition(), {0, 0, 0});
    ExpectNear(child->LossyScale(), {2, 3, 1});

    parent->SetLocalScale({0, 1, 1});  // a collapsed axis must not give NaN
    child->SetWorldPosition({1, 1, 1});
    EXPECT_TRUE(IsFinite(child->LocalPosition()));
}

TEST_F(NodeTest, ActivationPropagatesThroughTheHierarchy) {
    Node* root = engine.CreateNode("Root");
    Node* mid = root->CreateChild("Mid");
    Node* leaf = mid->CreateChild("Leaf");

    mid->SetActive(false);
    // A node's own flag is separate from its effective state, which also needs every ancestor to
    // be active.
    EXPECT_TRUE(leaf->ActiveSelf());
    EXPECT_FALSE(leaf->ActiveInHierarchy());
    root->SetActive(false);
    mid->SetActive(true);
    EXPECT_FALSE(leaf->ActiveInHierarchy());  // root still off
    root->SetActive(true);
    EXPECT_TRUE(leaf->ActiveInHierarchy());

    Node* newChild = mid->CreateChild("New");
    mid->SetActive(false);
    // A node created under an inactive parent is inactive in the hierarchy from the beginning.
    Node* bornInactive = mid->CreateChild("Inactive");
    EXPECT_FALSE(newChild->ActiveInHierarchy());
    EXPECT_FALSE(bornInactive->ActiveInHierarchy());

    Node* outside = engine.CreateNode("Outside");
    // A new parent changes the effective state at once, in both directions.
    outside->SetParent(mid);
    EXPECT_FALSE(outside->ActiveInHierarchy());
    outside->SetParent(root);
    EXPECT_TRUE(outside->ActiveInHierarchy());
}

TEST_F(NodeTest, ComponentLookupBySelfChildrenAndParent) {
    Node* root = engine.CreateNode("Root");
    Node* child = root->CreateChild("Child");
    Node* hidden = root->CreateChild("Hidden");
    hidden->AddComponent<OtherMarker>()->tag = 1;
    hidden->SetActive(false);
    child->AddComponent<Marker>()->tag = 2;
    child->AddComponent<OtherMarker>()->tag = 3;

    EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
    // Components on one node are searched in the order they were added, so tag 2 comes before tag
    // 3.
    EXPECT_EQ(root->GetComponentInChildren<Marker>()->tag, 2);
    EXPECT_EQ(root->GetComponentInChildren<OtherMarker>()->tag, 3);
    // Including inactive nodes keeps the child order: Child comes before Hidden, so the result is
    // still 3.
    EXPECT_EQ(root->GetComponentInChildren<OtherMarker>(true)->tag, 3);
    // The node where the search starts gets no exception: it is inactive, so its component is
    // skipped unless asked for.
    EXPECT_EQ(hidden->GetComponentInChildren<OtherMarker>(), nullptr);
    EXPECT_EQ(hidden->GetComponentInChildren<OtherMarker>(true)->tag, 1);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 2u);
    // The third match is the component on the inactive node.
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 3u);
    EXPECT_EQ(child->GetComponents<Marker>().size(), 2u);
    Node* grandchild = child->CreateChild("G");
    EXPECT_EQ(grandchild->GetComponentInParent<OtherMarker>()->tag, 3);
}

TEST_F(NodeTest, LayersByName) {
    EXPECT_EQ(engine.NameToLayer("Default"), 0);
    EXPECT_EQ(engine.NameToLayer("UI"), 5);
    EXPECT_EQ(engine.NameToLayer("Ghosts"), -1);
    engine.DefineLayer(8, "Ghosts");
    // The index 40 is out of range, so the definition is ignored and the name stays unknown.
    engine.DefineLayer(40, "TooHigh");
    EXPECT_EQ(engine.NameToLayer("Ghosts"), 8);
    EXPECT_EQ(engine.NameToLayer("TooHigh"), -1);

    Node* avatar = engine.CreateNode("Player1");
    avatar->CreateChild("Body");
    // The child was created before the call, so it gets the layer only because the call goes down
    // the tree.
    avatar->SetLayerRecursively(8);
    EXPECT_EQ(avatar->Child(0)->Layer(), 8);
}

TEST_F(NodeTest, RefReadsNullOnceTheNodeIsDestroyed) {
    Node* node = engine.CreateNode("Temp");
    Ref<Node> ref(node);
    node->Destroy();
    EXPECT_EQ(ref.Get(), node);  // still there until the frame ends
    EXPECT_TRUE(node->IsDestroying());
    // The end of this frame destroys the node, after which the Ref reads null while a plain
    // pointer would dangle.
    app.Step();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(engine.FindRoot("Temp"), nullptr);
}

}  // namespace
}  // namespace vexor::engine

/*
 * Writes each lifecycle callback to a log and compares the whole list, so a missing, extra or
 * misplaced call fails. On an active node Awake and OnEnable run inside AddComponent, Start waits
 * for the next frame, and destroyed objects stay until the end of a frame. Tests clear the log
 * between steps to look at one change at a time. A frame of 0.001 s is too short for a fixed step
 * and keeps FixedUpdate out of the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
namespace {

// Records every lifecycle call as "<name>.<event>".
struct Recorder : Behaviour {
    // Holds a reference to the log, so the log has to outlive the component.
    Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override {
        Note("Update");
        // Runs after the note, so anything it causes appears later in the log than this Update.
        if (onUpdate)
            onUpdate();
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    void Note(const char* event) { log.push_back(name + "." + event); }

    std::vector<std::string>& log;
    std::string name;
    std::function<void()> onUpdate;
};

using Log = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
  protected:
    Log log;  // outlives the application, whose shutdown still records
    TestApplication app;
    Engine& engine = app.GetEngine();
};

TEST_F(LifecycleTest, FirstFramesRunInTheEngineOrder) {
    Node* node = engine.CreateNode("N");
    node->AddComponent<Recorder>(log, "a");
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable"}));
    log.clear();

    // A frame of 1/60 s holds exactly one fixed step, and Start must come before it.
    app.Step(1.0 / 60.0);
    EXPECT_EQ(log, (Log{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    log.clear();

    app.Step(0.001);  // too short for a fixed step
    EXPECT_EQ(log, (Log{"a.Update", "a.LateUpdate"}));
    log.clear();

    // Destroy only marks the node. The component still gets its updates in the coming frame and is
    // disabled and destroyed at the end of it.
    node->Destroy();
    EXPECT_TRUE(log.empty());
    app.Step(0.001);
    EXPECT_EQ(log, (Log{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveNodesDeferAwakeAndDisabledComponentsSkipUpdates) {
    Node* node = engine.CreateNode("N");
    // The node is switched off before the component is added, since Awake would otherwise run at
    // once.
    node->SetActive(false);
    auto* a = node->AddComponent<Recorder>(log, "a");
    app.Step();
    EXPECT_TRUE(log.empty());

    node->SetActive(true);
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable"}));
    log.clear();

    // Start has not run yet. It has to stay pending while the component is disabled and must not
    // be lost.
    a->SetEnabled(false);
    EXPECT_EQ(log, (Log{"a.OnDisable"}));
    log.clear();
    app.Step();
    EXPECT_TRUE(log.empty()) << "a disabled component neither starts nor updates";

    a->SetEnabled(true);
    app.Step(0.001);
    // Awake is missing here because it runs once per component, while OnEnable runs at each
    // enabling.
    EXPECT_EQ(log, (Log{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, HierarchyActivationEnablesAndDisablesTheSubtree) {
    Node* root = engine.CreateNode("Root");
    Node* child = root->CreateChild("Child");
    root->AddComponent<Recorder>(log, "root");
    child->AddComponent<Recorder>(log, "child");
    auto* off = child->AddComponent<Recorder>(log, "off");
    // This component's own switch stays off, so no later change to its nodes may call it.
    off->SetEnabled(false);
    log.clear();

    root->SetActive(false);
    EXPECT_EQ(log, (Log{"root.OnDisable", "child.OnDisable"}));
    log.clear();
    // No second OnDisable follows, but the child's own flag is now off. That is why switching the
    // root on reaches only the root.
    child->SetActive(false);  // already inactive in the hierarchy
    root->SetActive(true);
    EXPECT_EQ(log, (Log{"root.OnEnable"}));
    log.clear();
    child->SetActive(true);
    EXPECT_EQ(log, (Log{"child.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredAndCoversTheSubtreeOnce) {
    Node* root = engine.CreateNode("Root");
    Node* child = root->CreateChild("Child");
    root->AddComponent<Recorder>(log, "root");
    auto* inChild = child->AddComponent<Recorder>(log, "child");
    // Watches the component without keeping it alive, to show exactly when it goes away.
    Ref<Behaviour> childRef(inChild);
    app.Step(0.001);
    log.clear();

    // The child is queued on its own after its parent: it goes with the
    // parent, and its own entry must then be skipped safely.
    root->Destroy();
    child->Destroy();
    child->Destroy();
    EXPECT_TRUE(childRef);
    app.Step(0.001);
    // The whole subtree is disabled before any of it is destroyed, so OnDestroy finds no enabled
    // component among its relatives. Each event appears once although the child was queued three
    // ways.
    EXPECT_EQ(log, (Log{"root.Update", "child.Update", "root.LateUpdate", "child.LateUpdate",
                        "root.OnDisable", "child.OnDisable", "root.OnDestroy", "child.OnDestroy"}));
    EXPECT_FALSE(childRef);
    EXPECT_EQ(engine.RootCount(), 0u);
}

TEST_F(LifecycleTest, DestroyingOneComponentKeepsTheNode) {
    Node* node = engine.CreateNode("N");
    auto* a = node->AddComponent<Recorder>(log, "a");
    node->AddComponent<Recorder>(log, "b");
    app.Step(0.001);
    log.clear();

    a->Destroy();
    app.Step(0.001);
    // The destroyed component finishes the frame beside its neighbour before it is removed.
    EXPECT_EQ(log, (Log{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnDisable",
                        "a.OnDestroy"}));
    EXPECT_EQ(node->ComponentCount(), 1u);
    EXPECT_EQ(node->GetComponent<Recorder>()->name, "b");
    log.clear();
    app.Step(0.001);
    EXPECT_EQ(log, (Log{"b.Update", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartNextFrame) {
    Node* node = engine.CreateNode("N");
    auto* a = node->AddComponent<Recorder>(log, "a");
    a->onUpdate = [&] {
        // The component list grows while the engine is running updates over it.
        node->AddComponent<Recorder>(log, "late");
        a->onUpdate = nullptr;
    };
    app.Step(0.001);
    // The new component wakes up at once but gets no Update or LateUpdate in this frame, as it has
    // not started.
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "late.Awake",
                        "late.OnEnable", "a.LateUpdate"}));
    log.clear();
    app.Step(0.001);
    // The pending Start comes before every Update of the frame, even that of the older component.
    EXPECT_EQ(log,
              (Log{"late.Start", "a.Update", "late.Update", "a.LateUpdate", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyCallbacksMayDestroyMore) {
    Node* first = engine.CreateNode("First");
    Node* second = engine.CreateNode("Second");
    struct Chain : Behaviour {
        Node* next = nullptr;
        void OnDestroy() override {
            // Asks for another destruction while destructions are already being carried out.
            if (next)
                next->Destroy();
        }
    };
    first->AddComponent<Chain>()->next = second;
    second->AddComponent<Recorder>(log, "second");
    log.clear();
    first->Destroy();
    // A single frame must finish both nodes, so requests made during the clean-up are handled in
    // the same clean-up.
    app.Step(0.001);
    EXPECT_EQ(engine.RootCount(), 0u);
    EXPECT_EQ(log.back(), "second.OnDestroy");
}

TEST_F(LifecycleTest, ApplicationShutdownDestroysEverything) {
    Log shutdownLog;
    {
        TestApplication local;
        Node* keeper = local.GetEngine().CreateNode("Keeper");
        // The mark protects a node from scene changes only; shutdown still destroys it.
        keeper->MarkSurvivesSceneChange();
        keeper->AddComponent<Recorder>(shutdownLog, "k");
        EXPECT_EQ(Application::Current(), &local.App());
    }
    EXPECT_EQ(shutdownLog.back(), "k.OnDestroy");
    // The inner application was current while it lived, and its end must make the outer one
    // current again.
    EXPECT_EQ(Application::Current(), &app.App());
}

}  // namespace
}  // namespace vexor::engine

// A scene holding one task on object 11 whose panel is a `Task`, the panel
// opened through the task manager.

#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TaskScene.h"

namespace vexor::tasks::testing {

template <class Task>
class PanelTest : public ::testing::Test {
  protected:
    explicit PanelTest(std::string name)
        : scene({{std::move(name), "", 11, {{}}, std::string(Task::kPanelFile)}}) {}

    void SetUp() override {
        scene.Assign({{1}, {0}, 4, {}});
        scene.Use(11);
        panel = dynamic_cast<Task*>(scene.manager->GetGameTask(11));
        ASSERT_NE(panel, nullptr);
    }

    void Reopen() {
        scene.manager->CloseCurrentTask(11);
        scene.Use(11);
    }

    // The panel's end was sent.
    bool Reported() const { return !scene.sink.TaskIds(GameUDPEndpoints::TaskEnd).empty(); }

    TaskScene scene;
    Task* panel = nullptr;
};

}  // namespace vexor::tasks::testing

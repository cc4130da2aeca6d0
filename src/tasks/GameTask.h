#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Image;
class Node;
}  // namespace vexor::engine

namespace vexor::tasks {

// The frame of every mini-game panel: it slides the body in over a dimmed
// backdrop, builds a fresh puzzle (Reset) on every Show, shows the
// task-complete banner and reports success to the task manager, and slides
// out on Hide, releasing the puzzle (Stop). The manager shows and hides it;
// the close control (and Escape or a gamepad's back, which press it) asks
// the manager to close it.
class GameTask : public engine::Behaviour {
  public:
    static constexpr float kBackdropAlpha = 0.6f;
    static constexpr Vec2 kHiddenBody{0, -600};
    static constexpr Vec2 kHiddenBanner{0, -500};
    static constexpr float kExitSeconds = 1;

    struct Parts {
        engine::Ref<engine::Image> m_BG;
        engine::Ref<engine::Node> m_Popup;
        engine::Ref<engine::Node> m_taskCompleteLabel;
    };

    ~GameTask() override = default;

    // The frame's parts under `panel`, which already carries the panel
    // component: the backdrop, the body with its close control and the
    // banner. A subclass builds its puzzle in the body.
    static Parts BuildFrame(engine::Node& panel, Vec2 bodySize);

    void SetParts(Parts parts) { _parts = std::move(parts); }
    void SetID(int taskID) { _taskID = taskID; }
    int ID() const { return _taskID; }
    bool IsComplete() const { return _isComplete; }
    // Between Show and Hide.
    bool IsShown() const { return _shown; }

    void Show();
    void Hide();
    // The close control: the manager closes the panel as a meeting would.
    void OnCloseClicked();

    float _easeDuration = 0.3f;

  protected:
    GameTask() = default;

    // A new puzzle; runs before the panel shows.
    virtual void Reset() {}
    // Releases what the puzzle started; runs as the panel hides.
    virtual void Stop() {}
    virtual void OnEnterAnimationFinished() {}
    virtual void OnTaskCompletAnimationFinished() {}

    // The subclass's puzzle is solved: banner, then the report.
    void OnTaskCompleted();
    void OnExitAnimationFinished();

    engine::Node* Body() const { return _parts.m_Popup.Get(); }

    bool _isComplete = false;
    int _taskID = 0;

  private:
    Parts _parts;
    bool _shown = false;
};

}  // namespace vexor::tasks

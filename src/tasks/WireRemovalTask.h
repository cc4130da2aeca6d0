#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/Scheduler.h"
#include "tasks/GameTask.h"

namespace vexor::engine {
class Node;
class Text;
}  // namespace vexor::engine

namespace vexor::tasks {

// The wire pile: seven coloured wires lie on top of each other, each
// shifted and tilted from the one below; the player picks them off from the
// top down. A pick on a wire that is not on top costs a life; with both
// lives gone the pile starts over after a second. Keys and a gamepad move a
// focus up and down the pile and pick the focused wire.
class WireRemovalTask final : public GameTask {
  public:
    static constexpr int MaxWires = 7;
    static constexpr int MaxLives = 2;
    static constexpr std::string_view kPanelFile = "Tasks/WireRemovalTask";
    static constexpr float kFadeSeconds = 0.3f;
    static constexpr float kRestartSeconds = 1;
    static constexpr float kVolume = 0.25f;
    // How far each wire lies from the one below and how far the pile goes.
    static constexpr int kMinStepX = 40;
    static constexpr int kMaxStepX = 80;  // exclusive
    static constexpr int kMinStepY = 60;
    static constexpr int kMaxStepY = 100;  // exclusive
    static constexpr float kMaxX = 100;
    static constexpr float kMaxY = 200;
    static constexpr float kMinTilt = 5;
    static constexpr float kMaxTilt = 15;

    static const std::array<Color, 4> _colors;

    // The panel's node tree under `panel` (its root, as the resource makes it).
    static void BuildPanel(engine::Node& panel);

    explicit WireRemovalTask(std::uint32_t seed = std::random_device{}()) : _random(seed) {}

    // A pick on `wire` (a child of the pile).
    void OnWireClicked(engine::Node& wire);
    // Focus: up (dy < 0) or right goes toward the top of the pile.
    void MoveFocus(int dx, int dy);
    void PressFocused();

    // What a test or a screen reads.
    engine::Node* Pile() const { return m_WireContainer.Get(); }
    // The pile's wires that are not being removed, bottom first.
    std::vector<engine::Node*> Wires() const;
    int Removed() const { return _wireCount; }
    int Lives() const { return _lifeCount; }
    engine::Node* Focused() const;
    engine::Node* Heart(int i) const { return (i == 0 ? m_Heart1 : m_Heart2).Get(); }
    engine::Text* CountLabel() const { return m_CountLabel.Get(); }

  protected:
    void Reset() override;
    void Stop() override;
    void Update() override;

  private:
    struct Parts;
    void Bind(const Parts& parts);
    void Restart();
    void AddWires();
    engine::Node* AddWire();
    void RemoveWire(engine::Node& wire);
    bool Removing(const engine::Node& wire) const;
    void LoseLife();
    void ShowCount();
    void ShowWrongWire();
    void Play(std::string_view clip) const;

    std::mt19937 _random;
    engine::Ref<engine::Node> m_WireContainer;
    engine::Ref<engine::Text> m_CountLabel;
    engine::Ref<engine::Node> m_Heart1;
    engine::Ref<engine::Node> m_Heart2;
    engine::Ref<engine::Node> _focusRing;
    std::vector<engine::Ref<engine::Node>> _removing;
    engine::CallHandle _restart;
    int _wireCount = 0;
    int _lifeCount = MaxLives;
    int _focus = -1;  // index among Wires(); -1: the top one
};

}  // namespace vexor::tasks

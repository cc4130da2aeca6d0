#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/Math.h"
#include "engine/scene/Engine.h"

namespace vexor::engine {

class Image;
class Node;
class Object;
class SpriteRenderer;
class Text;

// An ease curve: the value between `from` (time 0) and `to` (time 1).
using EaseFunction = float (*)(float from, float to, float time);

// The default curve; time is clamped to 0..1.
float EaseLinear(float from, float to, float time);

enum class LoopType { Restart, Yoyo };

class Tweens;

// Settings of a running tween; calls on a finished or killed tween do
// nothing, so a handle may be kept safely.
class TweenHandle {
  public:
    TweenHandle() = default;

    TweenHandle& SetEase(EaseFunction ease);
    TweenHandle& SetDelay(double seconds);
    // count < 0: forever. Completion runs after the last loop.
    TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
    TweenHandle& OnComplete(std::function<void()> callback);
    // Real time instead of scaled frame time.
    TweenHandle& SetRealtime(bool realtime = true);
    // Rounds written values to whole units.
    TweenHandle& SetSnapping(bool snapping = true);

    // With `complete` the target jumps to the end value and the completion
    // callback runs.
    void Kill(bool complete = false);
    bool IsActive() const;

  private:
    friend class Tweens;
    TweenHandle(Tweens* tweens, std::uint64_t id) : _tweens(tweens), _id(id) {}

    Tweens* _tweens = nullptr;
    std::uint64_t _id = 0;
};

// Tweens of node transforms and UI values over time. The start value is
// read when a tween begins (after its delay); a tween ends by itself when its
// target is destroyed. Values stay finite whatever the durations and frame
// times: zero, negative or non-finite durations finish at once.
class Tweens final : public TweenPhase {
  public:
    // The engine's tweens, installed into its frame on first use.
    static Tweens& Of(Engine& engine);

    Tweens();
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    TweenHandle Move(Node& node, Vec3 to, double duration);  // world position
    TweenHandle LocalMove(Node& node, Vec3 to, double duration);
    TweenHandle AnchorMove(Node& node, Vec2 to, double duration);
    TweenHandle Scale(Node& node, Vec3 to, double duration);
    // Local Euler angles, each turning the shorter way round.
    TweenHandle Rotate(Node& node, Vec3 toDegrees, double duration);
    TweenHandle Fade(Image& image, float alpha, double duration);
    TweenHandle Fade(Text& text, float alpha, double duration);
    TweenHandle Fade(SpriteRenderer& sprite, float alpha, double duration);
    TweenHandle Colour(Image& image, Color to, double duration);
    TweenHandle Colour(Text& text, Color to, double duration);
    TweenHandle Colour(SpriteRenderer& sprite, Color to, double duration);
    TweenHandle Fill(Image& image, float amount, double duration);
    // A plain value handed to `setter`; `target` (optional) scopes it.
    TweenHandle Float(float from, float to, double duration, std::function<void(float)> setter,
                      const Object* target = nullptr);

    // Kills every tween of `target`; returns how many.
    int Kill(const Object& target, bool complete = false);
    void KillAll() override;
    bool IsTweening(const Object& target) const;
    std::size_t Count() const;

    // Advances every tween; the engine calls it once per frame.
    void Run(double delta, double unscaledDelta) override;

    struct Channel;
    struct Tween;

  private:
    friend class TweenHandle;

    TweenHandle Add(const Object* target, double duration, std::unique_ptr<Channel> channel);
    static bool Live(const Tween& tween);
    Tween* FindActive(std::uint64_t id) const;
    void Finish(Tween& tween);
    void Advance(Tween& tween, double delta);

    std::vector<std::unique_ptr<Tween>> _tweens;
    std::uint64_t _nextId = 1;
    int _running = 0;
};

}  // namespace vexor::engine

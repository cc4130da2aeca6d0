/*
 * Changes values over time on behalf of handles and targets. Add stores a Tween whose Channel
 * hides the value's type; Run then steps the live tweens, Advance turns delay, loops and easing
 * into a progress factor, and the channel writes the resulting value. Handles keep an id instead
 * of a pointer and look it up on each call, so a handle to an ended tween does nothing. Callbacks
 * may add or kill tweens during a Run, so ended entries are only marked there and are erased when
 * the outermost Run finishes.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace vexor::engine {

// Time is clamped to 0..1, and a time that is not finite counts as the end.
float EaseLinear(float from, float to, float time) {
    return Lerp(from, to, std::isfinite(time) ? std::clamp(time, 0.0f, 1.0f) : 1.0f);
}

// Reads the start value once and writes eased values between it and the end.
struct Tweens::Channel {
    virtual ~Channel() = default;
    virtual void Capture() = 0;
    virtual void Apply(float k, bool snap) = 0;
};

// One running animation. It is reached through a unique_ptr, so its address holds while the list
// around it grows.
struct Tweens::Tween {
    std::uint64_t id;
    const Object* target;
    // Expires with the target, which ends the tween; a tween without a target does not depend on
    // any object's life.
    std::weak_ptr<const void> targetAlive;
    std::unique_ptr<Channel> channel;
    double duration;
    // Seconds still to wait; Advance counts it down before any playback.
    double delay = 0;
    // Seconds into the current loop, wrapped back below duration whenever a loop ends.
    double elapsed = 0;
    EaseFunction ease = EaseLinear;
    // Zero or less means endless; SetLoops turns 0 into 1, so callers ask for endless with a
    // negative count.
    int loops = 1;
    // A true count for finite tweens; for endless ones just 0 or 1, enough to tell the direction
    // of a yoyo.
    int loopsDone = 0;
    LoopType loopType = LoopType::Restart;
    bool realtime = false;
    bool snapping = false;
    // Set when the start value has been captured, which happens after the delay and not at
    // creation. A tween that waits therefore starts from wherever its target is by then.
    bool started = false;
    bool killed = false;
    std::function<void()> onComplete;
};

namespace {

float Snap(float v) {
    return std::round(v);
}
Vec2 Snap(Vec2 v) {
    return {Snap(v.x), Snap(v.y)};
}
Vec3 Snap(Vec3 v) {
    return {Snap(v.x), Snap(v.y), Snap(v.z)};
}
// Colour tweens ignore snapping, since rounding a component such as 0.4 would give 0. Fade
// animates a plain float, so its alpha does get rounded.
Color Snap(Color c) {
    return c;
}

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(Vec2 v) {
    return Finite(v.x) && Finite(v.y);
}
bool Finite(Vec3 v) {
    return IsFinite(v);
}
bool Finite(Color c) {
    return Finite(c.r) && Finite(c.g) && Finite(c.b) && Finite(c.a);
}

// Works for any type that has Lerp, Finite and Snap overloads. Get is called in Capture and Set on
// every Apply, so something else that writes the value in between is overwritten at the next step.
template <typename V, typename Get, typename Set>
class ValueChannel final : public Tweens::Channel {
  public:
    ValueChannel(V to, Get get, Set set) : _to(to), _get(get), _set(set) {}

    void Capture() override { _from = _get(); }
    void Apply(float k, bool snap) override {
        V value = Lerp(_from, _to, k);
        // An interpolation that overflows or starts from a bad value falls back to the end value,
        // so NaN does not reach the target.
        if (!Finite(value))
            value = _to;
        _set(snap ? Snap(value) : value);
    }

  protected:
    V _from{};
    V _to;
    Get _get;
    Set _set;
};

template <typename V, typename Get, typename Set>
std::unique_ptr<Tweens::Channel> MakeChannel(V to, Get get, Set set) {
    return std::make_unique<ValueChannel<V, Get, Set>>(to, get, set);
}

// The remainder lies between -180 and 180. From 350 to 10 the difference is -340, the remainder 20
// and the result 370, so the angle turns 20 degrees forward instead of 340 back.
float ShortestTarget(float from, float to) {
    const float turn = std::remainder(to - from, 360.0f);
    return from + turn;
}

// Angles turn the shorter way: the end is re-expressed next to the start.
class RotateChannel final : public Tweens::Channel {
  public:
    // Keeps a plain reference, usable only while the node lives; the tween's target is the same
    // node, and Live is checked before a step begins.
    RotateChannel(Node& node, Vec3 to) : _node(node), _to(to) {}

    void Capture() override {
        _from = _node.LocalRotation();
        _end = {ShortestTarget(_from.x, _to.x), ShortestTarget(_from.y, _to.y),
                ShortestTarget(_from.z, _to.z)};
        if (!IsFinite(_end))
            _end = _to;
    }
    void Apply(float k, bool snap) override {
        Vec3 value = Lerp(_from, _end, k);
        if (!IsFinite(value))
            value = _end;
        _node.SetLocalRotation(snap ? Snap(value) : value);
    }

  private:
    Node& _node;
    Vec3 _to;
    Vec3 _from;
    Vec3 _end;
};

// Negative, infinite and NaN times become 0: no delay, or a duration that finishes on its first
// step.
double Sanitized(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

}  // namespace

TweenHandle& TweenHandle::SetEase(EaseFunction ease) {
    // A default handle has no Tweens, and an ended tween is not found; both cases skip the change
    // and still return the handle for chaining.
    if (auto* tween = _tweens ? _tweens->FindActive(_id) : nullptr) {
        tween->ease = ease ? ease : EaseLinear;
    }
    return *this;
}

TweenHandle& TweenHandle::SetDelay(double seconds) {
    if (auto* tween = _tweens ? _tweens->FindActive(_id) : nullptr) {
        // The delay is tested at every step, so setting one on a tween already playing pauses it
        // for that long and then continues from the same point.
        tween->delay = Sanitized(seconds);
    }
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
    if (auto* tween = _tweens ? _tweens->FindActive(_id) : nullptr) {
        tween->loops = count == 0 ? 1 : count;
        tween->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (auto* tween = _tweens ? _tweens->FindActive(_id) : nullptr) {
        tween->onComplete = std::move(callback);
    }
    return *this;
}

TweenHandle& TweenHandle::SetRealtime(bool realtime) {
    if (auto* tween = _tweens ? _tweens->FindActive(_id) : nullptr)
        tween->realtime = realtime;
    return *this;
}

TweenHandle& TweenHandle::SetSnapping(bool snapping) {
    if (auto* tween = _tweens ? _tweens->FindActive(_id) : nullptr)
        tween->snapping = snapping;
    return *this;
}

void TweenHandle::Kill(bool complete) {
    Tweens::Tween* tween = _tweens ? _tweens->FindActive(_id) : nullptr;
    if (!tween)
        return;
    if (complete) {
        // Completing writes the final value and runs the callback; the other branch leaves the
        // value where it is and drops the callback uncalled.
        _tweens->Finish(*tween);
    } else {
        tween->killed = true;
    }
}

bool TweenHandle::IsActive() const {
    return _tweens && _tweens->FindActive(_id);
}

// Creates the engine's tween phase on first use, so callers need no setup.
Tweens& Tweens::Of(Engine& engine) {
    if (!engine.GetTweenPhase())
        engine.SetTweenPhase(std::make_unique<Tweens>());
    // Only this library installs the phase.
    return static_cast<Tweens&>(*engine.GetTweenPhase());
}

Tweens::Tweens() = default;
Tweens::~Tweens() = default;

TweenHandle Tweens::Add(const Object* target, double duration, std::unique_ptr<Channel> channel) {
    auto tween = std::make_unique<Tween>();
    tween->id = _nextId++;
    tween->target = target;
    if (target)
        tween->targetAlive = target->AliveToken();
    tween->channel = std::move(channel);
    tween->duration = Sanitized(duration);
    // Callbacks can get here while Run is stepping another tween. The vector may then reallocate,
    // but the tweens themselves stay in place.
    _tweens.push_back(std::move(tween));
    return {this, _tweens.back()->id};
}

TweenHandle Tweens::Move(Node& node, Vec3 to, double duration) {
    return Add(&node, duration,
               MakeChannel(
                   to, [&node] { return node.WorldPosition(); },
                   [&node](Vec3 v) { node.SetWorldPosition(v); }));
}

TweenHandle Tweens::LocalMove(Node& node, Vec3 to, double duration) {
    return Add(&node, duration,
               MakeChannel(
                   to, [&node] { return node.LocalPosition(); },
                   [&node](Vec3 v) { node.SetLocalPosition(v); }));
}

TweenHandle Tweens::AnchorMove(Node& node, Vec2 to, double duration) {
    return Add(&node, duration,
               MakeChannel(
                   to, [&node] { return node.AnchoredPosition(); },
                   [&node](Vec2 v) { node.SetAnchoredPosition(v); }));
}

TweenHandle Tweens::Scale(Node& node, Vec3 to, double duration) {
    return Add(
        &node, duration,
        MakeChannel(
            to, [&node] { return node.LocalScale(); }, [&node](Vec3 v) { node.SetLocalScale(v); }));
}

TweenHandle Tweens::Rotate(Node& node, Vec3 toDegrees, double duration) {
    return Add(&node, duration, std::make_unique<RotateChannel>(node, toDegrees));
}

// Reads and writes alpha alone, so the other components stay free for other code. A Colour tween
// on the same image writes alpha too, and whichever was added later has the last word in a frame.
TweenHandle Tweens::Fade(Image& image, float alpha, double duration) {
    return Add(
        &image, duration,
        MakeChannel(
            alpha, [&image] { return image.color.a; }, [&image](float a) { image.color.a = a; }));
}

TweenHandle Tweens::Fade(Text& text, float alpha, double duration) {
    return Add(
        &text, duration,
        MakeChannel(
            alpha, [&text] { return text.color.a; }, [&text](float a) { text.color.a = a; }));
}

TweenHandle Tweens::Fade(SpriteRenderer& sprite, float alpha, double duration) {
    return Add(&sprite, duration,
               MakeChannel(
                   alpha, [&sprite] { return sprite.color.a; },
                   [&sprite](float a) { sprite.color.a = a; }));
}

TweenHandle Tweens::Colour(Image& image, Color to, double duration) {
    return Add(&image, duration,
               MakeChannel(
                   to, [&image] { return image.color; }, [&image](Color c) { image.color = c; }));
}

TweenHandle Tweens::Colour(Text& text, Color to, double duration) {
    return Add(&text, duration,
               MakeChannel(
                   to, [&text] { return text.color; }, [&text](Color c) { text.color = c; }));
}

TweenHandle Tweens::Colour(SpriteRenderer& sprite, Color to, double duration) {
    return Add(
        &sprite, duration,
        MakeChannel(
            to, [&sprite] { return sprite.color; }, [&sprite](Color c) { sprite.color = c; }));
}

TweenHandle Tweens::Fill(Image& image, float amount, double duration) {
    return Add(&image, duration,
               MakeChannel(
                   amount, [&image] { return image.fillAmount; },
                   [&image](float f) { image.fillAmount = f; }));
}

// The start is the given number, not one read from an object. An empty setter queues nothing and
// returns an inactive handle, and without a target the tween lasts until it finishes or is killed.
TweenHandle Tweens::Float(float from, float to, double duration, std::function<void(float)> setter,
                          const Object* target) {
    if (!setter)
        return {};
    return Add(
        target, duration,
        MakeChannel(
            to, [from] { return from; }, [setter = std::move(setter)](float v) { setter(v); }));
}

bool Tweens::Live(const Tween& tween) {
    return !tween.killed && !(tween.target && tween.targetAlive.expired());
}

Tweens::Tween* Tweens::FindActive(std::uint64_t id) const {
    for (const auto& tween : _tweens) {
        if (tween->id == id)
            return Live(*tween) ? tween.get() : nullptr;
    }
    return nullptr;
}

int Tweens::Kill(const Object& target, bool complete) {
    int killed = 0;
    // The size is read again each turn because a completion callback may append tweens; those for
    // the same target are then reached as well.
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        Tween& tween = *_tweens[i];
        if (!Live(tween) || tween.target != &target)
            continue;
        ++killed;
        if (complete) {
            Finish(tween);
        } else {
            tween.killed = true;
        }
    }
    return killed;
}

void Tweens::KillAll() {
    for (auto& tween : _tweens)
        tween->killed = true;
    // During a Run, clearing would destroy the tween being stepped, so the marked entries are left
    // for Run to erase.
    if (_running == 0)
        _tweens.clear();
}

bool Tweens::IsTweening(const Object& target) const {
    return std::any_of(_tweens.begin(), _tweens.end(),
                       [&](const auto& tween) { return Live(*tween) && tween->target == &target; });
}

std::size_t Tweens::Count() const {
    return static_cast<std::size_t>(std::count_if(_tweens.begin(), _tweens.end(),
                                                  [](const auto& tween) { return Live(*tween); }));
}

void Tweens::Finish(Tween& tween) {
    // A tween completed before its first step has no start value yet, and a yoyo that ends
    // backwards needs it.
    if (!tween.started) {
        tween.started = true;
        tween.channel->Capture();
    }
    // An even number of yoyo loops ends where it began: with 2 loops the value goes out and
    // returns, so the final factor is 0.
    const bool backwards =
        tween.loopType == LoopType::Yoyo && tween.loops > 0 && tween.loops % 2 == 0;
    tween.channel->Apply(backwards ? 0.0f : 1.0f, tween.snapping);
    // Marked before the callback runs, so the callback already finds this tween inactive and
    // killing its target does not finish it again.
    tween.killed = true;
    if (auto callback = std::move(tween.onComplete))
        callback();
}

void Tweens::Advance(Tween& tween, double delta) {
    if (tween.delay > 0) {
        tween.delay -= delta;
        if (tween.delay > 0)
            return;
        // Time left over from the delay goes into playback: a delay of 0.1 and a step of 0.25
        // leave 0.15 to play.
        delta = -tween.delay;
        tween.delay = 0;
    }
    if (!tween.started) {
        tween.started = true;
        tween.channel->Capture();
    }
    // No duration means no loops to count, so even an endless tween finishes here; this also keeps
    // the divisions below from dividing by zero.
    if (tween.duration <= 0) {
        Finish(tween);
        return;
    }
    tween.elapsed += delta;
    if (tween.elapsed >= tween.duration) {
        const double passed = std::floor(tween.elapsed / tween.duration);
        // With duration 1, 3 loops, 1 done and 2.2 seconds elapsed, 2 loops have passed and 2
        // remained, so the tween ends.
        if (tween.loops > 0 && passed >= tween.loops - tween.loopsDone) {
            Finish(tween);
            return;
        }
        // Loops are counted, not stepped one by one, so a huge frame is cheap;
        // endless ones keep only the direction.
        if (tween.loops > 0) {
            tween.loopsDone += static_cast<int>(passed);
        } else {
            // Taking the passed loops modulo 2 first keeps the conversion to int small. With 1
            // done and 5 passed this gives (1 + 1) % 2 = 0, a forward loop.
            tween.loopsDone = (tween.loopsDone + static_cast<int>(std::fmod(passed, 2.0))) % 2;
        }
        tween.elapsed = std::fmod(tween.elapsed, tween.duration);
    }
    float t = static_cast<float>(tween.elapsed / tween.duration);
    // Odd yoyo loops run backwards: a quarter into the loop, t becomes 0.75.
    if (tween.loopType == LoopType::Yoyo && tween.loopsDone % 2 == 1)
        t = 1 - t;
    // Easing works on 0..1 and the channel applies the result to the real range, so a function may
    // overshoot past 1. A result that is not finite falls back to linear progress.
    float k = tween.ease(0, 1, t);
    if (!std::isfinite(k))
        k = t;
    tween.channel->Apply(k, tween.snapping);
}

void Tweens::Run(double delta, double unscaledDelta) {
    ++_running;
    // Fixed before the loop, so tweens added by callbacks take their first step in the next Run.
    const std::size_t count = _tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        Tween& tween = *_tweens[i];
        if (!Live(tween)) {
            // The cleanup below looks at the flag alone, so a tween whose target is gone must be
            // marked too.
            tween.killed = true;
            continue;
        }
        const double step = tween.realtime ? unscaledDelta : delta;
        // A bad or negative step counts as 0, which still captures start values and finishes
        // tweens without duration.
        Advance(tween, std::isfinite(step) && step > 0 ? step : 0);
    }
    --_running;
    // A callback may start a nested Run; erasing there would shift the entries the outer loop is
    // still indexing.
    if (_running == 0) {
        std::erase_if(_tweens, [](const auto& tween) { return tween->killed; });
    }
}

}  // namespace vexor::engine

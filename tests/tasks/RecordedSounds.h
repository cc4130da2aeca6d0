// The shipped clips on a device-less backend that writes down every clip
// it starts, with its volume. Install it before the application and make
// the sound manager after.

#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/SoundClips.h"
#include "engine/audio/AudioNullBackend.h"

namespace vexor::tasks::testing {

// One start as the log keeps it; volume is the level at the moment of the start, so later changes
// don't show here.
struct PlayedClip {
    std::string clip;
    float volume = 0;
};

class RecordedSounds {
  public:
    // The default initialiser of _played has run before this body, so the backend gets a live log
    // and shares it.
    RecordedSounds() { engine::AudioBackend::SetCurrent(std::make_unique<Backend>(_played)); }
    ~RecordedSounds() { engine::AudioBackend::SetCurrent(nullptr); }

    // Refers to the live log: a later start may reallocate the vector, so don't keep references to
    // its elements across frames.
    const std::vector<PlayedClip>& Played() const { return *_played; }
    // Matches the exact clip name and ignores volume, so a start at volume 0 counts too.
    int Count(std::string_view clip) const {
        return static_cast<int>(
            std::count_if(_played->begin(), _played->end(),
                          [clip](const PlayedClip& p) { return p.clip == clip; }));
    }
    // Empties the shared vector in place. Swapping in a new one would leave existing channels
    // writing to the old log.
    void Clear() { _played->clear(); }

  private:
    using Log = std::shared_ptr<std::vector<PlayedClip>>;

    // Plays on a null channel, noting each start.
    class Channel : public engine::AudioChannel {
      public:
        Channel(std::unique_ptr<engine::AudioChannel> inner, Log log)
            : _inner(std::move(inner)), _log(std::move(log)) {}
        // Logs before asking the inner channel, so a start that it refuses is still recorded. Clip
        // and loop are set on this outer channel and must be copied inward first, or the inner one
        // would play without them.
        bool Play() override {
            _log->push_back({Clip(), Volume()});
            _inner->SetClip(Clip());
            _inner->SetLoop(Loop());
            return _inner->Play();
        }
        bool PlayOneShot(std::string_view clip, float scale) override {
            // The effective level is logged: channel volume 0.5 with scale 0.5 is noted as 0.25.
            _log->push_back({std::string(clip), Volume() * scale});
            return _inner->PlayOneShot(clip, scale);
        }
        void Pause() override { _inner->Pause(); }
        void Resume() override { _inner->Resume(); }
        void Stop() override { _inner->Stop(); }
        // State and time come from the inner channel, which is the one that was started.
        bool IsPlaying() const override { return _inner->IsPlaying(); }
        bool IsPaused() const override { return _inner->IsPaused(); }
        float Time() const override { return _inner->Time(); }

      private:
        std::unique_ptr<engine::AudioChannel> _inner;
        Log _log;
    };

    class Backend : public engine::AudioBackend {
      public:
        explicit Backend(Log log) : _log(std::move(log)) {
            // Registers each shipped clip with its length, so ClipLength can answer for it without
            // an audio file being opened.
            for (const auto& clip : audio::SoundClips::kAll)
                _null.AddClip(std::string(clip.name), clip.seconds);
        }
        // Each channel wraps its own null channel but shares the one log, so Played() lists starts
        // across channels in the order they happened.
        std::unique_ptr<engine::AudioChannel> CreateChannel() override {
            return std::make_unique<Channel>(_null.CreateChannel(), _log);
        }
        std::optional<float> ClipLength(std::string_view clip) const override {
            return _null.ClipLength(clip);
        }
        void SetListenerPosition(Vec2 position) override { _null.SetListenerPosition(position); }

      private:
        engine::AudioNullBackend _null;
        Log _log;
    };

    // Shared ownership keeps the vector alive for a channel that outlives this object.
    Log _played = std::make_shared<std::vector<PlayedClip>>();
};

}  // namespace vexor::tasks::testing

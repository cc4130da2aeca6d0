/*
 * Keeps time for sounds that are never heard. A channel holds one main voice and a list of
 * one-shots; each playback call first runs CatchUp, which adds the clock time since the last call
 * and drops voices that have reached their length. No update call is needed, but the const queries
 * therefore change mutable state. Clip lengths come from AddClip or from WAVE headers and live in
 * a block shared by the backend and its channels.
 */
#include "engine/audio/AudioNullBackend.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "common/Log.h"
#include "engine/scene/Application.h"

namespace vexor::engine {
namespace {

// Enough for the chunks a WAVE file puts before its data.
constexpr std::size_t kWavHeadBytes = 64 * 1024;

// Lowest byte first: 10 B1 02 00 gives 0x0002B110, which is 176400. The caller must make sure that
// four bytes exist at `at`.
std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

bool Tag(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
    return std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Without an application the clock stands at 0, so voices do not advance.
double FrameLoopTime() {
    Application* app = Application::Current();
    return app ? app->GetEngine().RealTime() : 0;
}

struct Voice {
    float length = 0;
    double time = 0;
};

class NullChannel final : public AudioChannel {
  public:
    using Lengths = std::map<std::string, float, std::less<>>;
    // `now` and `lengths` are kept as references into the block that `keepAlive` owns. Clips added
    // to the backend later are thus known to existing channels too.
    NullChannel(std::shared_ptr<const void> keepAlive, const std::function<double()>& now,
                const Lengths& lengths)
        : _keepAlive(std::move(keepAlive)), _now(now), _lengths(lengths), _last(now()) {}

    bool Play() override {
        CatchUp();
        std::optional<float> length = Length(Clip());
        if (!length)
            return false;
        _main = Voice{*length, 0};
        _paused = false;
        return true;
    }

    // The volume scale has no effect here. A one-shot started while paused waits at 0 until Resume
    // or Play clears the pause.
    bool PlayOneShot(std::string_view clip, float) override {
        CatchUp();
        std::optional<float> length = Length(clip);
        if (!length)
            return false;
        _oneShots.push_back({*length, 0});
        return true;
    }

    void Pause() override {
        // The time up to now has to be counted before the flag is set, since CatchUp adds nothing
        // while paused.
        CatchUp();
        _paused = true;
    }

    void Resume() override {
        // The channel still counts as paused here, so CatchUp only moves the origin and the time
        // spent paused is left out.
        CatchUp();
        _paused = false;
    }

    void Stop() override {
        CatchUp();
        _main.reset();
        _oneShots.clear();
        _paused = false;
    }

    bool IsPlaying() const override {
        CatchUp();
        return !_paused && (_main || !_oneShots.empty());
    }

    bool IsPaused() const override {
        CatchUp();
        return _paused;
    }

    float Time() const override {
        CatchUp();
        return _main ? static_cast<float>(_main->time) : 0;
    }

  private:
    std::optional<float> Length(std::string_view clip) const {
        if (clip.empty())
            return std::nullopt;
        auto it = _lengths.find(clip);
        if (it == _lengths.end()) {
            Log::Warning("audio", "unknown clip \"", clip, "\"");
            return std::nullopt;
        }
        return it->second;
    }

    // Moves playback to the present; a clock that went back (a new
    // application) only sets the new origin.
    void CatchUp() const {
        double now = _now();
        double elapsed = std::max(0.0, now - _last);
        _last = now;
        if (_paused || elapsed == 0)
            return;
        if (_main) {
            _main->time += elapsed;
            if (_main->time >= _main->length) {
                // A looped clip of 2 s found at 5 s goes on at 1 s. A clip of zero length ends
                // even when looped, because fmod by zero gives NaN.
                if (Loop() && _main->length > 0) {
                    _main->time = std::fmod(_main->time, _main->length);
                } else {
                    _main.reset();
                }
            }
        }
        for (Voice& voice : _oneShots)
            voice.time += elapsed;
        std::erase_if(_oneShots, [](const Voice& v) { return v.time >= v.length; });
    }

    std::shared_ptr<const void> _keepAlive;
    const std::function<double()>& _now;
    const Lengths& _lengths;
    mutable double _last;
    mutable std::optional<Voice> _main;
    mutable std::vector<Voice> _oneShots;
    bool _paused = false;
};

}  // namespace

AudioNullBackend::AudioNullBackend(TimeSource now)
    : _clips(std::make_shared<Clips>(Clips{now ? std::move(now) : FrameLoopTime, {}})) {}

bool AudioNullBackend::AddClip(std::string name, float seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || name.empty()) {
        Log::Warning("audio", "refused clip \"", name, "\" of ", seconds, " s");
        return false;
    }
    // A known name gets the new length, but voices already playing keep the length they started
    // with.
    _clips->lengths[std::move(name)] = seconds;
    return true;
}

std::optional<float> AudioNullBackend::WavSeconds(std::span<const std::uint8_t> head,
                                                  std::uint64_t fileSize) {
    if (head.size() < 12 || !Tag(head, 0, "RIFF") || !Tag(head, 8, "WAVE"))
        return std::nullopt;
    std::uint32_t byteRate = 0;
    // Each chunk is a 4-byte tag, a 4-byte size and the body. The format chunk has to come before
    // the data chunk, or the byte rate is still 0 and the file is refused.
    for (std::size_t at = 12; at + 8 <= head.size();) {
        std::uint32_t size = Le32(head, at + 4);
        std::size_t body = at + 8;
        if (Tag(head, at, "fmt ")) {
            if (size < 16 || body + 16 > head.size())
                return std::nullopt;
            byteRate = Le32(head, body + 8);
        } else if (Tag(head, at, "data")) {
            if (byteRate == 0 || body > fileSize)
                return std::nullopt;
            // Streamed files may claim more than they hold.
            std::uint64_t bytes = std::min<std::uint64_t>(size, fileSize - body);
            // For example, 352800 bytes at 176400 bytes per second last 2 s.
            return static_cast<float>(static_cast<double>(bytes) / byteRate);
        }
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

int AudioNullBackend::AddWavClips(const std::filesystem::path& directory) {
    std::error_code ec;
    int added = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        if (entry.path().extension() != ".wav" || !entry.is_regular_file(ec))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> head(kWavHeadBytes);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        // Cut to what was really read, so zeros left in the buffer are not parsed as chunks. A
        // file that did not open gives an empty head and is skipped below.
        head.resize(static_cast<std::size_t>(in.gcount()));
        std::optional<float> seconds = WavSeconds(head, entry.file_size(ec));
        if (!seconds) {
            Log::Warning("audio", "skipped ", entry.path().string(), ": not a WAVE file");
            continue;
        }
        added += AddClip(entry.path().stem().string(), *seconds) ? 1 : 0;
    }
    if (ec)
        Log::Warning("audio", "cannot list ", directory.string(), ": ", ec.message());
    return added;
}

std::unique_ptr<AudioChannel> AudioNullBackend::CreateChannel() {
    return std::make_unique<NullChannel>(_clips, _clips->now, _clips->lengths);
}

std::optional<float> AudioNullBackend::ClipLength(std::string_view clip) const {
    auto it = _clips->lengths.find(clip);
    if (it == _clips->lengths.end())
        return std::nullopt;
    return it->second;
}

}  // namespace vexor::engine

/*
 * Plays WAV clips through SDL_mixer. Open picks a device rate from the clips, opens the audio and
 * loads them into a Device, which the backend and its channels share, so the audio closes when the
 * last holder goes. A channel starts its voices through Device::Start, which stamps the mixer
 * channel with its owner and a fresh serial. Since SDL_mixer hands finished mixer channels to new
 * sounds, later pauses, halts and volume changes first check that stamp with Owns.
 */
#include "engine/sdl/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <vector>

#include "common/Log.h"

namespace vexor::engine::sdl {

struct MixerAudioBackend::Device {
    struct Owner {
        const void* channel = nullptr;
        std::uint64_t serial = 0;
    };

    std::map<std::string, Mix_Chunk*, std::less<>> chunks;
    // Who last started each mixer channel: a channel that another voice took
    // over is no longer ours.
    std::vector<Owner> owners;
    std::uint64_t serial = 0;
    Vec2 listener;
    int frequency = 0;
    int bytesPerSecond = 0;

    // Playback stops first because the mixer reads straight from the chunks' memory, and the
    // chunks are freed while the mixer is still open.
    ~Device() {
        Mix_HaltChannel(-1);
        for (auto& [name, chunk] : chunks)
            Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    Mix_Chunk* Find(std::string_view clip) const {
        auto it = chunks.find(clip);
        return it == chunks.end() ? nullptr : it->second;
    }

    // A free mixer channel playing `chunk`, or -1.
    int Start(Mix_Chunk* chunk, bool loop, const void* channel, std::uint64_t& serialOut) {
        int mix = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (mix < 0) {
            // Passing -1 only asks for the present count, so this doubles it: 32 busy mixer
            // channels become 64, and the second try can find a free one.
            Mix_AllocateChannels(std::max(16, Mix_AllocateChannels(-1) * 2));
            mix = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (mix < 0) {
            Log::Warning("audio", "no mixer channel: ", Mix_GetError());
            return -1;
        }
        if (owners.size() <= static_cast<std::size_t>(mix))
            owners.resize(static_cast<std::size_t>(Mix_AllocateChannels(-1)));
        owners[static_cast<std::size_t>(mix)] = {channel, ++serial};
        serialOut = serial;
        return mix;
    }

    // The owner alone would not do: the same channel may start a second voice where its first one
    // was, and only the serial tells the two apart. A mix of -1 is turned down here, which matters
    // because SDL_mixer reads -1 as all channels.
    bool Owns(int mix, const void* channel, std::uint64_t serialOf) const {
        return mix >= 0 && static_cast<std::size_t>(mix) < owners.size() &&
               owners[static_cast<std::size_t>(mix)].channel == channel &&
               owners[static_cast<std::size_t>(mix)].serial == serialOf;
    }
};

namespace {

struct Voice {
    int mix = -1;
    std::uint64_t serial = 0;
    float scale = 1;
};

class MixerChannel final : public AudioChannel {
  public:
    explicit MixerChannel(std::shared_ptr<MixerAudioBackend::Device> device)
        : _device(std::move(device)) {}
    ~MixerChannel() override { Halt(); }

    // Ends the main voice and the one-shots before looking up the clip, so a failed Play leaves
    // the channel silent.
    bool Play() override {
        Halt();
        Mix_Chunk* chunk = Chunk(Clip());
        if (!chunk)
            return false;
        Voice voice;
        voice.mix = _device->Start(chunk, Loop(), this, voice.serial);
        if (voice.mix < 0)
            return false;
        _main = voice;
        _mainLoops = Loop();
        _length = Length(chunk);
        _startedAt = Now();
        _paused = false;
        // A mixer channel keeps the volume of its previous user, so a new voice has its own set
        // straight after the start.
        Apply(voice);
        return true;
    }

    bool PlayOneShot(std::string_view clip, float volumeScale) override {
        Mix_Chunk* chunk = Chunk(clip);
        if (!chunk)
            return false;
        Voice voice;
        // A scale of 2.5 plays at 1, and NaN or infinity counts as 1 too.
        voice.scale = std::isfinite(volumeScale) ? std::clamp(volumeScale, 0.0f, 1.0f) : 1;
        voice.mix = _device->Start(chunk, false, this, voice.serial);
        if (voice.mix < 0)
            return false;
        // Drops finished or taken-over one-shots, which keeps the list from growing with every
        // call. Paused ones stay, as Mix_Playing still counts them.
        std::erase_if(_oneShots, [this](const Voice& v) { return !Sounding(v); });
        _oneShots.push_back(voice);
        Apply(voice);
        if (_paused)
            Mix_Pause(voice.mix);
        return true;
    }

    void Pause() override {
        if (_paused)
            return;
        _paused = true;
        _pausedAt = Now();
        ForEachOwned([](const Voice& v) { Mix_Pause(v.mix); });
    }

    void Resume() override {
        if (!_paused)
            return;
        _paused = false;
        // Moves the start forward by the length of the pause: started at 10, paused at 12 and
        // resumed at 15 gives 13, so Time goes on from 2 seconds.
        _startedAt += Now() - _pausedAt;
        ForEachOwned([](const Voice& v) { Mix_Resume(v.mix); });
    }

    void Stop() override {
        Halt();
        _paused = false;
    }

    bool IsPlaying() const override {
        // Needed because Mix_Playing reports a paused mixer channel as playing.
        if (_paused)
            return false;
        if (_main && Sounding(*_main))
            return true;
        return std::any_of(_oneShots.begin(), _oneShots.end(),
                           [this](const Voice& v) { return Sounding(v); });
    }

    bool IsPaused() const override { return _paused; }

    // Position in the main clip, reckoned from the clock rather than read from the mixer;
    // one-shots do not count. Six seconds into a looping clip of 2.5 seconds gives 1.
    float Time() const override {
        if (!_main || !Sounding(*_main) || _length <= 0)
            return 0;
        const double elapsed = (_paused ? _pausedAt : Now()) - _startedAt;
        return static_cast<float>(Loop() ? std::fmod(elapsed, _length)
                                         : std::min(elapsed, static_cast<double>(_length)));
    }

  protected:
    void SettingsChanged() override {
        // The mixer fixes the loop count when a clip starts: a loop flag set
        // after Play restarts the clip on its mixer channel with the new count.
        if (_main && Loop() != _mainLoops && Sounding(*_main)) {
            // Bypasses Start, so the owner stamp and serial stay as they were and the voice
            // remains ours.
            Mix_PlayChannel(_main->mix, Mix_GetChunk(_main->mix), Loop() ? -1 : 0);
            _startedAt = Now();
            // Starting a mixer channel lifts its pause.
            if (_paused)
                Mix_Pause(_main->mix);
        }
        _mainLoops = Loop();
        ForEachOwned([this](const Voice& v) { Apply(v); });
    }

  private:
    static double Now() { return static_cast<double>(SDL_GetTicks64()) / 1000.0; }

    Mix_Chunk* Chunk(std::string_view clip) const {
        if (clip.empty())
            return nullptr;
        Mix_Chunk* chunk = _device->Find(clip);
        if (!chunk)
            Log::Warning("audio", "unknown clip \"", clip, "\"");
        return chunk;
    }

    // alen counts bytes in the device's format: at 44100 Hz, stereo, 16 bits, a second takes
    // 176400 bytes, so 352800 bytes last 2 seconds.
    float Length(const Mix_Chunk* chunk) const {
        return _device->bytesPerSecond > 0
                   ? static_cast<float>(chunk->alen) / static_cast<float>(_device->bytesPerSecond)
                   : 0;
    }

    // The ownership test has to come first: Mix_Playing would answer for whichever voice holds the
    // mixer channel now.
    bool Sounding(const Voice& voice) const {
        return _device->Owns(voice.mix, this, voice.serial) && Mix_Playing(voice.mix);
    }

    template <typename Fn>
    void ForEachOwned(Fn&& fn) {
        if (_main && _device->Owns(_main->mix, this, _main->serial))
            fn(*_main);
        for (const Voice& voice : _oneShots) {
            if (_device->Owns(voice.mix, this, voice.serial))
                fn(voice);
        }
    }

    void Halt() {
        ForEachOwned([](const Voice& v) { Mix_HaltChannel(v.mix); });
        _main.reset();
        _oneShots.clear();
    }

    // Volume, distance and direction of one voice.
    void Apply(const Voice& voice) {
        float gain = Mute() ? 0 : Volume() * voice.scale;
        const float blend = SpatialBlend();
        Sint16 angle = 0;
        if (blend > 0) {
            const Vec2 d = Position() - _device->listener;
            const float distance = std::hypot(d.x, d.y);
            float falloff = 0;
            // With a maximum distance of 10, a sound 4 away gets 0.6 under linear rolloff and 0.25
            // under the other, which stays at full volume up to distance 1. At or beyond the
            // maximum both give 0.
            if (distance < MaxDistance()) {
                falloff = Rolloff() == AudioRolloff::Linear ? 1 - distance / MaxDistance()
                                                            : 1 / std::max(1.0f, distance);
            }
            gain *= Lerp(1, falloff, blend);
            // Taking x before y measures the angle clockwise from +y, as SDL_mixer wants it: +y is
            // 0, +x is 90, and -x comes out as -90 and becomes 270 below.
            angle = static_cast<Sint16>(
                std::lround(std::atan2(d.x, d.y) * 180 / std::numbers::pi_v<float>));
            if (angle < 0)
                angle = static_cast<Sint16>(angle + 360);
        }
        Mix_Volume(voice.mix, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
        // The distance passed is 0 because the falloff is already in the volume.
        Mix_SetPosition(voice.mix, angle, 0);
    }

    std::shared_ptr<MixerAudioBackend::Device> _device;
    std::optional<Voice> _main;
    std::vector<Voice> _oneShots;
    bool _mainLoops = false;
    float _length = 0;
    double _startedAt = 0;
    double _pausedAt = 0;
    bool _paused = false;
};

constexpr int kDefaultRate = 44100;

// Lowest byte first: 0x44, 0xAC, 0, 0 gives 44100. The last byte is widened before its shift, as
// it could otherwise reach an int's sign bit.
std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
}

// The sample rate in a WAV file's format chunk; 0 when it has none.
int WavRate(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<char, 12> riff{};
    if (!in.read(riff.data(), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return 0;
    // The format chunk comes before the samples; a few chunks may precede it.
    for (int chunk = 0; chunk < 16; ++chunk) {
        std::array<unsigned char, 8> head{};
        if (!in.read(reinterpret_cast<char*>(head.data()), head.size()))
            return 0;
        const std::uint32_t size = LittleEndian32(head.data() + 4);
        if (std::memcmp(head.data(), "fmt ", 4) == 0) {
            // Format tag and channels, then the rate.
            std::array<unsigned char, 8> format{};
            if (size < format.size() || !in.read(reinterpret_cast<char*>(format.data()), 8))
                return 0;
            // The cap keeps the cast to int positive for a nonsensical rate, which ClipRate then
            // discards.
            return static_cast<int>(
                std::min<std::uint32_t>(LittleEndian32(format.data() + 4), 1u << 30));
        }
        // RIFF chunks are padded to an even length, so one of 5 bytes is skipped as 6.
        in.seekg(size + (size & 1), std::ios::cur);
    }
    return 0;
}

// The highest rate among the folder's clips, so none is resampled up (and
// held at twice its size) nor down; SDL's default without clips.
int ClipRate(const std::filesystem::path& clips) {
    int rate = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(clips, error)) {
        if (entry.path().extension() != ".wav")
            continue;
        if (const int clip = WavRate(entry.path()); clip >= 8000 && clip <= 192000)
            rate = std::max(rate, clip);
    }
    return rate > 0 ? rate : kDefaultRate;
}

}  // namespace

Result<std::unique_ptr<MixerAudioBackend>> MixerAudioBackend::Open(
    const std::filesystem::path& clips) {
    using R = Result<std::unique_ptr<MixerAudioBackend>>;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return R::Fail(std::string("no audio: ") + SDL_GetError());
    // The buffer holds at most as long as 1024 frames at 44.1 kHz (23 ms):
    // a lower rate adds no latency.
    const int rate = ClipRate(clips);
    // Rounded down to a power of two: 44100 Hz gives 1024 frames, 22050 gives 512, and 48000 comes
    // to 1114 and so 1024.
    const int frames = std::bit_floor(static_cast<unsigned>(rate * 1024 / kDefaultRate));
    if (Mix_OpenAudio(rate, MIX_DEFAULT_FORMAT, 2, frames) != 0) {
        // Copied before the subsystem shuts down, which could change the error text. No Device
        // exists yet to undo the init.
        std::string error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return R::Fail("no audio device: " + error);
    }
    auto device = std::make_shared<Device>();
    Uint16 format = 0;
    int channels = 0;
    // The device may open with another rate or channel count than requested, and clip lengths are
    // worked out from the real one.
    Mix_QuerySpec(&device->frequency, &format, &channels);
    device->bytesPerSecond = device->frequency * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    Mix_AllocateChannels(32);
    std::unique_ptr<MixerAudioBackend> backend(new MixerAudioBackend(std::move(device)));
    std::error_code error;
    if (std::filesystem::is_directory(clips, error)) {
        // Loading waits until the mixer is open, since Mix_LoadWAV converts to its format. A file
        // jump.wav becomes the clip "jump".
        for (const auto& entry : std::filesystem::directory_iterator(clips, error)) {
            if (entry.is_regular_file(error) && entry.path().extension() == ".wav")
                backend->LoadClip(entry.path().stem().string(), entry.path());
        }
    }
    Log::Info("audio", "mixer at ", backend->_device->frequency, " Hz with ", backend->ClipCount(),
              " clips from ", clips.string());
    return R::Ok(std::move(backend));
}

MixerAudioBackend::MixerAudioBackend(std::shared_ptr<Device> device) : _device(std::move(device)) {}

MixerAudioBackend::~MixerAudioBackend() = default;

bool MixerAudioBackend::LoadClip(std::string name, const std::filesystem::path& file) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) {
        Log::Warning("audio", "clip ", file.string(), " unreadable: ", Mix_GetError());
        return false;
    }
    // Converting to the device's rate and channels leaves the chunk in a
    // buffer sized for the worst case, several times the samples it holds.
    if (chunk->allocated && chunk->alen > 0) {
        if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen))
            chunk->abuf = static_cast<Uint8*>(fitted);
    }
    // For a name already present this inserts nothing and `it` points at the old entry, whose
    // chunk is then swapped.
    auto [it, added] = _device->chunks.try_emplace(std::move(name), chunk);
    if (!added) {
        // Voices still on the old clip end before it goes.
        for (int mix = 0; mix < Mix_AllocateChannels(-1); ++mix) {
            if (Mix_GetChunk(mix) == it->second)
                Mix_HaltChannel(mix);
        }
        Mix_FreeChunk(it->second);
        it->second = chunk;
    }
    return true;
}

std::size_t MixerAudioBackend::ClipCount() const {
    return _device->chunks.size();
}

std::unique_ptr<AudioChannel> MixerAudioBackend::CreateChannel() {
    return std::make_unique<MixerChannel>(_device);
}

std::optional<float> MixerAudioBackend::ClipLength(std::string_view clip) const {
    const Mix_Chunk* chunk = _device->Find(clip);
    if (!chunk || _device->bytesPerSecond <= 0)
        return std::nullopt;
    return static_cast<float>(chunk->alen) / static_cast<float>(_device->bytesPerSecond);
}

// Only stores the position: a voice takes it up the next time Apply runs, from Play, PlayOneShot
// or SettingsChanged.
void MixerAudioBackend::SetListenerPosition(Vec2 position) {
    _device->listener = position;
}

}  // namespace vexor::engine::sdl

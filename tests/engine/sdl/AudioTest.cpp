#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/sdl/MixerAudioBackend.h"
#include "support/Sanitized.h"

namespace vexor::engine::sdl {
namespace {

// A mono 16-bit WAV of `seconds` of a quiet tone.
void WriteWav(const std::filesystem::path& file, float seconds, int rate = 22050) {
    const auto samples = static_cast<std::uint32_t>(seconds * static_cast<float>(rate));
    std::vector<std::int16_t> data(samples);
    for (std::uint32_t i = 0; i < samples; ++i)
        data[i] = static_cast<std::int16_t>((i / 20) % 2 ? 800 : -800);
    std::ofstream out(file, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    out.write(reinterpret_cast<const char*>(data.data()), samples * 2);
}

class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        _dir =
            std::filesystem::temp_directory_path() / ("vexor-mixer-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dir);
        WriteWav(_dir / "blip.wav", 0.2f);
        WriteWav(_dir / "loop.wav", 0.1f);
        std::ofstream(_dir / "broken.wav") << "not a wav";
        std::ofstream(_dir / "notes.txt") << "ignored";
        auto backend = MixerAudioBackend::Open(_dir);
        if (!backend)
            GTEST_SKIP() << backend.error();
        _backend = std::move(backend.value());
    }
    void TearDown() override {
        _backend.reset();
        std::filesystem::remove_all(_dir);
    }

    static void Sleep(double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    std::filesystem::path _dir;
    std::unique_ptr<MixerAudioBackend> _backend;
};

TEST_F(MixerTest, LoadsTheFolderAndKnowsClipLengths) {
    EXPECT_EQ(_backend->ClipCount(), 2u);  // the broken file is skipped with a log line
    ASSERT_TRUE(_backend->ClipLength("blip"));
    EXPECT_NEAR(*_backend->ClipLength("blip"), 0.2f, 0.01f);
    EXPECT_FALSE(_backend->ClipLength("broken"));
    EXPECT_FALSE(_backend->ClipLength("missing"));
}

TEST_F(MixerTest, ChannelsPlayStopAndEndWithTheirClip) {
    auto channel = _backend->CreateChannel();
    EXPECT_FALSE(channel->Play());  // no clip
    channel->SetClip("missing");
    EXPECT_FALSE(channel->Play());
    channel->SetClip("blip");
    ASSERT_TRUE(channel->Play());
    EXPECT_TRUE(channel->IsPlaying());
    channel->Pause();
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_TRUE(channel->IsPaused());
    channel->Resume();
    EXPECT_TRUE(channel->IsPlaying());
    channel->Stop();
    EXPECT_FALSE(channel->IsPlaying());

    ASSERT_TRUE(channel->Play());
    Sleep(0.45);  // the 0.2 s clip is over
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(MixerTest, LoopSetAfterPlayStillLoopsAndOneShotsLayerOver) {
    auto channel = _backend->CreateChannel();
    channel->SetClip("loop");
    ASSERT_TRUE(channel->Play());
    channel->SetLoop(true);  // as the named sources of the sound manager do
    EXPECT_TRUE(channel->PlayOneShot("blip", 0.5f));
    Sleep(0.35);
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_LT(channel->Time(), 0.1f + 1e-3f);
    channel->Stop();
    EXPECT_FALSE(channel->IsPlaying());

    // A channel does not claim a mixer channel that another voice took over.
    auto other = _backend->CreateChannel();
    other->SetClip("blip");
    ASSERT_TRUE(other->Play());
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_TRUE(other->IsPlaying());
}

using vexor::testing::kSanitized;

// Resident bytes of this process.
std::size_t Resident() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A clip converted to the device's rate and channels keeps no more than
// its samples: the game's 28 s of clips once held some 15 MB.
TEST_F(MixerTest, ConvertedClipHoldsOnlyItsSamples) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizer's quarantine keeps freed buffers resident";
    constexpr float kSeconds = 10;
    WriteWav(_dir / "long.wav", kSeconds);
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
    const double samples = kSeconds * frequency * channels * (SDL_AUDIO_BITSIZE(format) / 8);

    const std::size_t before = Resident();
    ASSERT_TRUE(_backend->LoadClip("long", _dir / "long.wav"));
    const std::size_t grown = Resident() - std::min(before, Resident());
    // The fault held some 6x its samples; the audio thread's own pages come
    // and go meanwhile (1.57x seen on a loaded machine).
    EXPECT_LT(static_cast<double>(grown), 2 * samples) << grown << " bytes for " << samples;
    ASSERT_TRUE(_backend->ClipLength("long"));
    EXPECT_NEAR(*_backend->ClipLength("long"), kSeconds, 0.01f);
}

// The mixer runs at the clips' own rate (the highest of them), so the game's
// 22,050 Hz clips are not held resampled at twice their size; every clip
// keeps its length (its pitch) whatever the device's rate.
TEST(MixerRateTest, OpensAtTheHighestRateOfItsClips) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        const char* name;
        std::vector<int> rates;
        bool listChunkFirst;
        int opened;
    };
    const Case cases[] = {
        {"one rate", {22050, 22050}, false, 22050},
        {"mixed rates", {22050, 44100, 11025}, false, 44100},
        {"format chunk after another", {16000}, true, 16000},
        {"no clips", {}, false, 44100},
    };
    const auto dir =
        std::filesystem::temp_directory_path() / ("vexor-mixer-rate-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (std::size_t i = 0; i < c.rates.size(); ++i)
            WriteWav(dir / ("clip" + std::to_string(i) + ".wav"), 0.2f, c.rates[i]);
        if (c.listChunkFirst) {
            // A LIST chunk between the RIFF header and the format chunk.
            std::ifstream in(dir / "clip0.wav", std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            bytes.insert(12, std::string("LIST\x03\0\0\0abc\0", 12));
            std::ofstream(dir / "clip0.wav", std::ios::binary) << bytes;
        }
        auto backend = MixerAudioBackend::Open(dir);
        if (!backend)
            GTEST_SKIP() << backend.error();
        int frequency = 0;
        Uint16 format = 0;
        int channels = 0;
        ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
        EXPECT_EQ(frequency, c.opened);
        EXPECT_EQ(backend.value()->ClipCount(), c.rates.size());
        for (std::size_t i = 0; i < c.rates.size(); ++i) {
            const auto length = backend.value()->ClipLength("clip" + std::to_string(i));
            ASSERT_TRUE(length);
            EXPECT_NEAR(*length, 0.2f, 0.01f) << "at " << c.rates[i] << " Hz";
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vexor::engine::sdl

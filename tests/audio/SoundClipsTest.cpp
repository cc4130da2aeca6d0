/*
 * Checks the generated sound files against the clip table in SoundClips. The first test reads each
 * wave file byte by byte, from the header fields to the loudest sample, and asks the headless
 * backend for its length; the second lets that backend load the whole folder and looks the clips
 * up by name. Both take the table as the truth for names and lengths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/SoundClips.h"
#include "engine/audio/AudioNullBackend.h"

namespace vexor::audio {
namespace {

// Reads size bytes, at most four, as a little-endian number by starting at the highest byte. The
// bytes 01 02 give 0x0201. The caller must keep at + size within the vector.
std::uint32_t Read(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

TEST(SoundClips, TheBuildWritesEveryClipAsSixteenBitMonoWaveOfItsLength) {
    const std::filesystem::path folder = VEXOR_SOUNDS_DIR;
    for (const SoundClips::Clip& clip : SoundClips::kAll) {
        SCOPED_TRACE(std::string(clip.name));
        std::ifstream file(folder / (std::string(clip.name) + ".wav"), std::ios::binary);
        ASSERT_TRUE(file);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
        // The RIFF size leaves out the eight bytes of the tag and the size field itself.
        EXPECT_EQ(Read(bytes, 4, 4), bytes.size() - 8);
        EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(Read(bytes, 20, 2), 1u) << "PCM";
        EXPECT_EQ(Read(bytes, 22, 2), 1u) << "mono";
        EXPECT_EQ(Read(bytes, 24, 4), static_cast<std::uint32_t>(SoundClips::kSampleRate));
        EXPECT_EQ(Read(bytes, 34, 2), 16u);
        EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
        // A mono sample of 16 bits takes two bytes.
        const std::uint32_t samples = Read(bytes, 40, 4) / 2;
        EXPECT_EQ(samples, static_cast<std::uint32_t>(SoundClips::SampleCount(clip.seconds)));
        // The samples end the file: no further chunk may follow them.
        EXPECT_EQ(bytes.size(), 44u + samples * 2);

        // Not silence, and never clipped.
        int peak = 0;
        // The cast to int16_t restores the sign, so FF FF counts as -1 and not 65535. Widening to
        // int before abs keeps -32768 representable as 32768.
        for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
            peak = std::max(
                peak, std::abs(static_cast<int>(static_cast<std::int16_t>(Read(bytes, at, 2)))));
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32767);

        // The headless backend reads the same length.
        const auto seconds = engine::AudioNullBackend::WavSeconds(bytes, bytes.size());
        ASSERT_TRUE(seconds);
        // Rounding to whole samples may move the length by up to one sample.
        EXPECT_NEAR(*seconds, clip.seconds, 1.0 / SoundClips::kSampleRate);
    }
}

TEST(SoundClips, AHeadlessBackendLearnsThemAllFromTheFolder) {
    engine::AudioNullBackend backend;
    // The count also fails if the folder holds an extra wave file.
    EXPECT_EQ(backend.AddWavClips(VEXOR_SOUNDS_DIR), static_cast<int>(SoundClips::kAll.size()));
    for (const SoundClips::Clip& clip : SoundClips::kAll) {
        const auto length = backend.ClipLength(clip.name);
        ASSERT_TRUE(length) << clip.name;
        EXPECT_NEAR(*length, clip.seconds, 1e-3) << clip.name;
    }
}

}  // namespace
}  // namespace vexor::audio

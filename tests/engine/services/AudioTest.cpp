/*
 * Runs audio channels on the null backend, which plays no sound but keeps track of what would be
 * playing, on the application's frame time. Tests start a clip, let app.Run advance the clock, and
 * then ask the channel for its state and position. Wav builds small WAVE files in memory, which
 * feed both the header parser and the directory scan. The last test drives a channel through an
 * AudioSource component, whose fields and node position reach the channel.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestDirectory.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"

namespace vexor::engine {
namespace {

// Holds an application, whose frames move the time, and a backend with one short and one long
// clip. The tests rely on the lengths 0.5 and 2 seconds for their arithmetic.
class AudioTest : public ::testing::Test {
  protected:
    AudioTest() {
        backend.AddClip("beep", 0.5f);
        backend.AddClip("ambience", 2.0f);
    }

    TestApplication app;
    AudioNullBackend backend;  // on the application's frame time
};

TEST_F(AudioTest, PlayingEndsWhenTheClipWouldHaveEnded) {
    auto channel = backend.CreateChannel();
    channel->SetClip("beep");
    ASSERT_TRUE(channel->Play());
    app.Run(0.4);
    EXPECT_TRUE(channel->IsPlaying());
    // The tolerance allows for time moving in whole frames.
    EXPECT_NEAR(channel->Time(), 0.4f, 0.02f);
    // 0.4 + 0.15 = 0.55 seconds, just past the clip's 0.5.
    app.Run(0.15);
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_EQ(channel->Time(), 0);

    ASSERT_TRUE(channel->Play()) << "plays again from the start";
    EXPECT_TRUE(channel->IsPlaying());
}

TEST_F(AudioTest, LoopsUntilStoppedAndPauseHoldsTime) {
    auto channel = backend.CreateChannel();
    channel->SetClip("ambience");
    channel->SetLoop(true);
    channel->Play();
    app.Run(5.0);
    EXPECT_TRUE(channel->IsPlaying());
    // Five seconds of a two-second loop are two full passes and one second of the third.
    EXPECT_NEAR(channel->Time(), 1.0f, 0.05f);

    channel->Pause();
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_TRUE(channel->IsPaused());
    float held = channel->Time();
    app.Run(3.0);
    EXPECT_EQ(channel->Time(), held);
    channel->Resume();
    EXPECT_TRUE(channel->IsPlaying());

    channel->SetLoop(false);  // takes effect at the end of the current pass
    // The pass was held at about 1.0, so 1.2 more seconds carry it past the end at 2.0.
    app.Run(1.2);
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(AudioTest, OneShotsPlayOverTheClipAndStopEndsAll) {
    auto channel = backend.CreateChannel();
    ASSERT_TRUE(channel->PlayOneShot("beep"));
    ASSERT_TRUE(channel->PlayOneShot("ambience"));
    EXPECT_EQ(channel->Clip(), "") << "one-shots leave the clip alone";
    // After one second the 0.5-second beep is over and the 2-second ambience is not. The next 1.1
    // seconds bring the total to 2.1 and end that one too.
    app.Run(1.0);
    EXPECT_TRUE(channel->IsPlaying()) << "the longer one-shot still plays";
    app.Run(1.1);
    EXPECT_FALSE(channel->IsPlaying());

    channel->SetClip("ambience");
    channel->Play();
    channel->PlayOneShot("beep");
    channel->Stop();
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(AudioTest, UnknownOrMissingClipsPlayNothing) {
    testing::CapturedLog log;
    auto channel = backend.CreateChannel();
    EXPECT_FALSE(channel->Play()) << "no clip";
    channel->SetClip("missing");
    EXPECT_FALSE(channel->Play());
    EXPECT_FALSE(channel->PlayOneShot("missing"));
    EXPECT_FALSE(channel->IsPlaying());
    // Counted before the negative clip length below, so anything logged for that is not part of
    // the two.
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_FALSE(backend.AddClip("bad", -1));
    EXPECT_EQ(backend.ClipLength("beep"), 0.5f);
    EXPECT_EQ(backend.ClipLength("bad"), std::nullopt);
}

TEST_F(AudioTest, ChangingTheClipStopsAndSettingsAreClamped) {
    auto channel = backend.CreateChannel();
    channel->SetClip("ambience");
    channel->Play();
    channel->SetClip("beep");
    EXPECT_FALSE(channel->IsPlaying());

    channel->SetVolume(3);
    EXPECT_EQ(channel->Volume(), 1);
    channel->SetVolume(-1);
    EXPECT_EQ(channel->Volume(), 0);
    channel->SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(channel->Volume(), 0);
    channel->SetSpatialBlend(2);
    EXPECT_EQ(channel->SpatialBlend(), 1);
    channel->SetMaxDistance(-4);
    // A negative distance is not clamped to zero like the volume: the channel reports 500.
    EXPECT_EQ(channel->MaxDistance(), 500);
}

TEST_F(AudioTest, ChannelsOutliveTheirBackend) {
    std::unique_ptr<AudioChannel> channel;
    {
        AudioNullBackend shortLived;
        shortLived.AddClip("beep", 0.5f);
        channel = shortLived.CreateChannel();
    }
    // The clip is looked up after the backend is gone, so a channel must keep what it needs of the
    // clip table and the clock alive by itself.
    channel->SetClip("beep");
    EXPECT_TRUE(channel->Play());
    app.Run(0.6);
    EXPECT_FALSE(channel->IsPlaying());
}

// A PCM WAVE file: `extra` chunks before "fmt ", `dataBytes` of silence, and
// the data size the header claims (the real one unless given).
std::vector<std::uint8_t> Wav(std::uint32_t byteRate, std::uint32_t dataBytes,
                              std::vector<std::pair<std::string, std::uint32_t>> extra = {},
                              std::optional<std::uint32_t> claimed = {}) {
    std::vector<std::uint8_t> out;
    auto tag = [&](std::string_view t) { out.insert(out.end(), t.begin(), t.end()); };
    auto u32 = [&](std::uint32_t v) {
        // WAVE numbers are little-endian, so the lowest byte goes first.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    tag("RIFF");
    u32(0);  // readers do not need the total
    tag("WAVE");
    for (const auto& [name, size] : extra) {
        tag(name);
        u32(size);
        // RIFF chunks are padded to an even length, but the size field leaves out the pad byte: a
        // size of 7 takes up 8 bytes. A reader that ignores this looks for the next chunk one byte
        // early.
        out.resize(out.size() + size + (size & 1));
    }
    tag("fmt ");
    u32(16);
    // The format fields, in order: PCM, one channel, sample rate, byte rate, bytes per sample
    // frame, bits per sample. Two bytes a sample make the sample rate half the byte rate.
    u16(1);
    u16(1);
    u32(byteRate / 2);
    u32(byteRate);
    u16(2);
    u16(16);
    tag("data");
    // The claimed size may differ from the bytes that follow, as in a stream whose header was
    // written before its length was known.
    u32(claimed.value_or(dataBytes));
    out.resize(out.size() + dataBytes);
    return out;
}

TEST(AudioWav, LengthFromTheHeader) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<float> seconds;
    };
    // The length is data bytes over byte rate: 12000 / 16000 = 0.75. In the streamed case the
    // claim exceeds the file, so the 4000 bytes really present count, giving 0.25. A zero byte
    // rate gives no length at all, while empty data gives a length of zero.
    std::vector<Case> cases = {
        {"plain", Wav(16000, 12000), 0.75f},
        {"odd chunk before fmt", Wav(16000, 8000, {{"LIST", 7}}), 0.5f},
        {"streamed size", Wav(16000, 4000, {}, 0xFFFFFFFF), 0.25f},
        {"empty data", Wav(16000, 0), 0.0f},
        {"no byte rate", Wav(0, 100), std::nullopt},
    };
    // A chunk claiming far more than the file holds hides everything after it.
    auto huge = Wav(16000, 10, {{"junk", 2}});
    // The RIFF header takes 12 bytes and the chunk name 4, so the size starts at byte 16. Setting
    // its three low bytes claims 0xFFFFFF bytes.
    huge[16] = huge[17] = huge[18] = 0xFF;
    cases.push_back({"huge chunk", huge, std::nullopt});
    auto truncated = Wav(16000, 100);
    // The format chunk's body starts at byte 20 and needs 16 bytes; 30 bytes leave just 10 of
    // them.
    truncated.resize(30);
    cases.push_back({"cut in fmt", truncated, std::nullopt});
    auto rifx = Wav(16000, 100);
    rifx[3] = 'X';
    cases.push_back({"not RIFF", rifx, std::nullopt});
    for (const Case& c : cases) {
        EXPECT_EQ(AudioNullBackend::WavSeconds(c.bytes, c.bytes.size()), c.seconds) << c.name;
    }
}

TEST_F(AudioTest, WavFilesOfADirectoryBecomeClips) {
    testing::TestDirectory dir;
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The stream is a temporary, so the file is flushed and closed by the end of the
        // statement, before the directory is scanned.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("kill.wav", Wav(16000, 16000));
    write("footsteps.wav", Wav(16000, 4000));
    write("broken.wav", {'R', 'I', 'F', 'F'});
    write("notes.txt", Wav(16000, 16000));
    testing::CapturedLog log;
    // Two files become clips, named without their extension. The broken one is skipped with one
    // log line, and notes.txt holds valid WAVE bytes but is passed over for its extension.
    EXPECT_EQ(backend.AddWavClips(dir.Path()), 2);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(backend.ClipLength("kill"), 1.0f);
    EXPECT_EQ(backend.ClipLength("footsteps"), 0.25f);
    EXPECT_EQ(backend.ClipLength("notes"), std::nullopt);
    EXPECT_EQ(backend.AddWavClips(dir / "missing"), 0);
}

TEST_F(AudioTest, SourceComponentCarriesItsFieldsAndNodePosition) {
    // SetCurrent takes ownership; the plain pointer just serves to add a clip.
    auto* installed = new AudioNullBackend();
    installed->AddClip("steps", 1.0f);
    AudioBackend::SetCurrent(std::unique_ptr<AudioBackend>(installed));

    Node* player = app.GetEngine().CreateNode("Player3");
    player->SetLocalPosition({4, -2, 0});
    auto* source = player->AddComponent<AudioSource>();
    source->clip = "steps";
    source->loop = true;
    source->volume = 0.2f;
    source->spatialBlend = 1;
    source->rolloff = AudioRolloff::Linear;
    source->maxDistance = 15;
    ASSERT_TRUE(source->Play());
    AudioChannel& channel = source->Channel();
    EXPECT_EQ(channel.Volume(), 0.2f);
    EXPECT_EQ(channel.Position(), (Vec2{4, -2}));
    EXPECT_EQ(channel.MaxDistance(), 15);
    EXPECT_EQ(channel.Rolloff(), AudioRolloff::Linear);

    // Changed while playing: nothing calls Play again, so the new position and mute reach the
    // channel through the frames that follow. Three seconds also outlast the one-second clip, so
    // it is still playing just because it loops.
    player->SetLocalPosition({5, 5, 0});
    source->mute = true;
    app.Run(3.0);
    EXPECT_TRUE(source->IsPlaying()) << "looping";
    EXPECT_EQ(channel.Position(), (Vec2{5, 5})) << "followed at late update";
    EXPECT_TRUE(channel.Mute());

    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    AudioBackend::SetCurrent(nullptr);
}

}  // namespace
}  // namespace vexor::engine

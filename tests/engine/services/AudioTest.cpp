#include <gtest/gtest.h>

#include "TestDirectory.h"
#include "engine/Application.h"
#include "engine/AudioNullBackend.h"
#include "engine/AudioSource.h"
#include "engine/Node.h"

namespace vexor::engine {
namespace {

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
    EXPECT_NEAR(channel->Time(), 0.4f, 0.02f);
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
    app.Run(1.2);
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(AudioTest, OneShotsPlayOverTheClipAndStopEndsAll) {
    auto channel = backend.CreateChannel();
    ASSERT_TRUE(channel->PlayOneShot("beep"));
    ASSERT_TRUE(channel->PlayOneShot("ambience"));
    EXPECT_EQ(channel->Clip(), "") << "one-shots leave the clip alone";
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
    EXPECT_EQ(channel->MaxDistance(), 500);
}

TEST_F(AudioTest, ChannelsOutliveTheirBackend) {
    std::unique_ptr<AudioChannel> channel;
    {
        AudioNullBackend shortLived;
        shortLived.AddClip("beep", 0.5f);
        channel = shortLived.CreateChannel();
    }
    channel->SetClip("beep");
    EXPECT_TRUE(channel->Play());
    app.Run(0.6);
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(AudioTest, SourceComponentCarriesItsFieldsAndNodePosition) {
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

/*
 * Drives SoundManager on a stepped clock with a backend that has no device, so that clip ends,
 * delays and pauses fall at known times. AudioWorld installs the settings and three clips of 1, 2
 * and 3 seconds; the fixture then makes the manager, and the tests alternate calls with Run.
 * Numbered sources are looked at through the ids the play calls return and the list of available
 * sources, while named sources and the voice-over are found as child nodes. The waits stop a
 * little before or after an expected change, not on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"

namespace vexor::audio {
namespace {

using engine::AudioSource;

// In-memory settings, a device-less backend knowing three clips and a fresh
// application on a stepped clock.
struct AudioWorld {
    // The stored mute value has to be in the settings before a manager is made, because the
    // manager reads it as it starts. Without a value the key stays absent, which is a case of its
    // own.
    explicit AudioWorld(std::optional<int> storedMute = std::nullopt) {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        if (storedMute)
            engine::Settings::Current().SetInt("MuteSound", *storedMute);
        auto backend = std::make_unique<engine::AudioNullBackend>();
        backend->AddClip("beep", 1.0f);
        backend->AddClip("long", 3.0f);
        backend->AddClip("loop", 2.0f);
        engine::AudioBackend::SetCurrent(std::move(backend));
    }
    // This body runs before the member app is destroyed, so whatever is left of the scene is torn
    // down after both calls.
    ~AudioWorld() {
        engine::AudioBackend::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }

    engine::TestApplication app;
};

class SoundManagerTest : public ::testing::Test {
  protected:
    // Relies on world being declared before sound: members are initialized in that order, and Make
    // needs the installed world.
    SoundManagerTest() : sound(*SoundManager::Make()) {}

    // A numbered source sits on a child node named after its id. The id must exist, as nothing
    // here checks for a missing node.
    AudioSource& Source(int id) {
        return *sound.GetNode().FindChild(std::to_string(id))->GetComponent<AudioSource>();
    }
    // Gives null when the node has no such child, so a test can also ask whether a source is there
    // at all.
    AudioSource* Named(std::string_view name, engine::Node& under) {
        engine::Node* node = under.FindChild(name);
        return node ? node->GetComponent<AudioSource>() : nullptr;
    }
    void Run(double seconds) { world.app.Run(seconds); }

    AudioWorld world;
    SoundManager& sound;
};

TEST_F(SoundManagerTest, IdsCountFromOneAndComeBackFromThePool) {
    EXPECT_EQ(sound.PlayEffect("beep", false, 1), 1);
    EXPECT_EQ(sound.PlayEffect("beep", false, 1), 2);
    // Effects and music draw their ids from the same count.
    EXPECT_EQ(sound.PlayMusic("beep", false, 1), 3);
    EXPECT_TRUE(sound.IsEffectPlaying(1));
    EXPECT_TRUE(sound.IsMusicPlaying(3));
    // Neither 0 nor an id not yet given out is an error; both simply count as not playing.
    EXPECT_FALSE(sound.IsEffectPlaying(0));
    EXPECT_FALSE(sound.IsEffectPlaying(99));
    EXPECT_TRUE(sound.AvailableSources().empty());

    // Just past the one-second clip, so all three sources have returned.
    Run(1.1);
    EXPECT_FALSE(sound.IsEffectPlaying(1));
    EXPECT_EQ(sound.AvailableSources(), (std::vector{1, 2, 3}));
    // Sources are taken from the front of the list, so 1 is reused before 2.
    EXPECT_EQ(sound.PlayEffect("beep", false, 1), 1) << "the same source, the same id";
    EXPECT_EQ(sound.PlayEffect("beep", false, 1), 2);
    EXPECT_EQ(sound.CreatedSources(), 3) << "steady play creates no sources";
}

TEST_F(SoundManagerTest, SourcesReturnInTheOrderTheyFinish) {
    // The first source gets the longer clip, so the order of finishing differs from the order of
    // the ids.
    EXPECT_EQ(sound.PlayEffect("long", false, 1), 1);
    EXPECT_EQ(sound.PlayEffect("beep", false, 1), 2);
    Run(1.1);
    EXPECT_EQ(sound.AvailableSources(), std::vector{2});
    // At 3.1 s the three-second clip is over too, and its source joins behind 2.
    Run(2.0);
    EXPECT_EQ(sound.AvailableSources(), (std::vector{2, 1}));
    EXPECT_EQ(sound.PlayEffect("beep", false, 1), 2);
    EXPECT_EQ(sound.PlayEffect("beep", false, 1), 1);
}

TEST_F(SoundManagerTest, ALoopHoldsItsSourceUntilStopped) {
    struct Case {
        const char* stop;
        bool keepsClip;
    };
    // Either stop call frees a source whichever way it was started, but only StopMusic also clears
    // its clip.
    for (const Case& c : {Case{"StopEffect", true}, Case{"StopMusic", false}}) {
        SCOPED_TRACE(c.stop);
        const int loop = sound.PlayEffect("loop", true, 0.5f);
        // Two and a half rounds of the two-second clip: the end of a round must not free the
        // source.
        Run(5);
        EXPECT_TRUE(sound.IsEffectPlaying(loop));
        EXPECT_EQ(std::ranges::count(sound.AvailableSources(), loop), 0);
        const int other = sound.PlayEffect("beep", false, 1);
        EXPECT_NE(other, loop);

        c.keepsClip ? sound.StopEffect(loop) : sound.StopMusic(loop);
        EXPECT_FALSE(sound.IsEffectPlaying(loop));
        // The stopped source returns at once, while the other beep still plays, so it is the only
        // one in the list.
        EXPECT_EQ(sound.AvailableSources().front(), loop);
        EXPECT_EQ(Source(loop).clip.empty(), !c.keepsClip);
        Run(1.1);  // the other returns too
        sound.StopAllSoundSFXNMusic();
        // Both sources are back and none is listed twice. The second round reuses them.
        EXPECT_EQ(sound.AvailableSources().size(), 2u);
    }
}

TEST_F(SoundManagerTest, AnEarlierPlaysTimerLeavesALaterPlayAlone) {
    const int id = sound.PlayEffect("beep", false, 1);
    // The beep is stopped halfway, so its planned end at 1.0 s still lies ahead when the source is
    // used again.
    Run(0.5);
    sound.StopEffect(id);
    EXPECT_EQ(sound.PlayEffect("loop", true, 1), id);
    Run(1.0);  // the first play's clip length has passed
    EXPECT_TRUE(sound.IsEffectPlaying(id));
    EXPECT_TRUE(sound.AvailableSources().empty());
    // If the old timer had returned the source, this play would get the same id and cut off the
    // loop.
    EXPECT_EQ(sound.PlayEffect("beep", false, 1), id + 1);
}

TEST_F(SoundManagerTest, PauseAndResumeEffectsLeaveMusicAlone) {
    // Both are loops, so neither can fall silent because its clip ran out.
    const int music = sound.PlayMusic("loop", true, 0.3f);
    const int effect = sound.PlayEffect("loop", true, 1);
    sound.PauseEffects();
    EXPECT_TRUE(sound.IsMusicPlaying(music));
    EXPECT_FALSE(sound.IsEffectPlaying(effect));
    sound.ResumeEffects();
    EXPECT_TRUE(sound.IsEffectPlaying(effect));
    // Music is paused by its own id, apart from the call that covers the effects.
    sound.PauseMusic(music);
    EXPECT_FALSE(sound.IsMusicPlaying(music));
    sound.ResumeMusic(music);
    EXPECT_TRUE(sound.IsMusicPlaying(music));
    sound.SetVolumeOfEffect(effect, 0.25f);
    EXPECT_FLOAT_EQ(Source(effect).volume, 0.25f);
    sound.PauseEffect(12345);  // unknown ids are ignored
    sound.StopMusic(12345);
}

TEST(SoundManagerStart, ReadsTheStoredMuteSwitch) {
    struct Case {
        std::optional<int> stored;
        bool muted;
    };
    // Only a stored 1 mutes. An absent value, 0 and even 2 leave the sound on.
    for (const Case& c :
         {Case{std::nullopt, false}, Case{1, true}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(c.stored.value_or(-1));
        AudioWorld world(c.stored);
        SoundManager& sound = *SoundManager::Make();
        EXPECT_EQ(sound.IsMute(), c.muted);
        const int id = sound.PlayEffect("beep", false, 1);
        // A new source has to take over the switch, not just the manager's own flag.
        EXPECT_EQ(sound.GetNode().FindChild(std::to_string(id))->GetComponent<AudioSource>()->mute,
                  c.muted);
    }
}

TEST_F(SoundManagerTest, TheMuteSwitchIsStoredAndSparesVoiceOver) {
    engine::Node& player = *world.app.GetEngine().CreateNode("Player1");
    // One numbered and one named source already play when the switch is turned, so the test covers
    // old sources as well as those started later.
    const int before = sound.PlayMusic("loop", true, 0.3f);
    sound.PlayFromUniqueSource("Player1", "loop", true, 0.2f, SoundType::SFX, &player, 15);

    sound.MuteAllAudioSources(true);
    EXPECT_EQ(engine::Settings::Current().GetInt("MuteSound"), 1);
    const int music = sound.PlayMusic("loop", true, 0.3f);
    const int effect = sound.PlayEffectOneShot("beep", 1, SoundType::SFX);
    // Differs from the line before only in its sound type, which alone keeps it audible.
    const int spoken = sound.PlayEffectOneShot("beep", 1, SoundType::VO);
    sound.PlayFromUniqueSource("announcer", "beep", false, 1, SoundType::VO);
    sound.PlayVoiceOver("beep");
    for (const int id : {before, music, effect})
        EXPECT_TRUE(Source(id).mute) << id;
    EXPECT_FALSE(Source(spoken).mute);
    EXPECT_TRUE(Named("Player1", player)->mute);
    EXPECT_FALSE(Named("announcer", sound.GetNode())->mute) << "a VO source plays audibly";
    EXPECT_FALSE(Named("voiceOver", sound.GetNode())->mute);
    // The mute flag sits on the source; after a step the channel beneath must carry it too.
    world.app.Step();
    EXPECT_TRUE(Source(music).Channel().Mute()) << "the channel hears of it";

    sound.MuteAllAudioSources(false);
    EXPECT_EQ(engine::Settings::Current().GetInt("MuteSound"), 0);
    for (const int id : {before, music, effect})
        EXPECT_FALSE(Source(id).mute) << id;
    EXPECT_FALSE(Named("Player1", player)->mute);
}

TEST_F(SoundManagerTest, NamedSourcesFollowTheirParentAndAreReused) {
    engine::Engine& engine = world.app.GetEngine();
    engine::Node* player = engine.CreateNode("Avatar3");
    // Away from the origin, so that the local position checked below tells a source placed on its
    // parent from one left behind.
    player->SetLocalPosition({4, 5, 0});
    // With a parent node and a range the source becomes positional: full spatial blend and linear
    // falloff that ends at 15.
    sound.PlayFromUniqueSource("Player3", "loop", true, 0.2f, SoundType::SFX, player, 15);
    AudioSource* steps = Named("Player3", *player);
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->GetNode().LocalPosition(), (Vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(steps->spatialBlend, 1);
    EXPECT_EQ(steps->rolloff, engine::AudioRolloff::Linear);
    EXPECT_FLOAT_EQ(steps->maxDistance, 15);
    EXPECT_TRUE(sound.IsPlayingUniqueSource("Player3"));

    // Without a parent the source moves back under the manager and loses its positional settings.
    // It is found by its name, wherever it hangs.
    sound.PlayFromUniqueSource("Player3", "beep", false, 0.05f, SoundType::SFX);
    EXPECT_EQ(Named("Player3", sound.GetNode()), steps) << "the same source, now flat";
    EXPECT_FLOAT_EQ(steps->spatialBlend, 0);
    EXPECT_EQ(steps->rolloff, engine::AudioRolloff::Logarithmic);
    sound.SetUniqueSourceVolume("Player3", 0.5f);
    EXPECT_FLOAT_EQ(steps->volume, 0.5f);
    // A paused source counts as not playing, but unlike a stopped one it can be resumed.
    sound.PauseUniqueSource("Player3");
    EXPECT_FALSE(sound.IsPlayingUniqueSource("Player3"));
    sound.UnpauseUniqueSource("Player3");
    EXPECT_TRUE(sound.IsPlayingUniqueSource("Player3"));
    sound.StopUniqueSource("Player3");
    EXPECT_FALSE(sound.IsPlayingUniqueSource("Player3"));

    // Stopping or asking about a name never played does nothing.
    sound.StopUniqueSource("nobody");
    EXPECT_FALSE(sound.IsPlayingUniqueSource("nobody"));
}

TEST_F(SoundManagerTest, ANamedSourceGoneWithItsPlayerIsMadeAgain) {
    engine::Engine& engine = world.app.GetEngine();
    engine::Node* killer = engine.CreateNode("Avatar2");
    sound.PlayFromUniqueSource("killer2", "beep", false, 0.5f, SoundType::SFX, killer, 15);
    // The source hangs below this node and is destroyed with it, while the manager may still know
    // the name.
    killer->Destroy();
    world.app.Step();
    EXPECT_FALSE(sound.IsPlayingUniqueSource("killer2"));
    // Must not touch the destroyed source.
    sound.StopUniqueSource("killer2");

    engine::Node* again = engine.CreateNode("Avatar2");
    // The old name now needs a new source, made under the new node.
    sound.PlayFromUniqueSource("killer2", "beep", false, 0.5f, SoundType::SFX, again, 15);
    EXPECT_NE(Named("killer2", *again), nullptr);
    EXPECT_TRUE(sound.IsPlayingUniqueSource("killer2"));
    sound.ReleaseAllAudioSources();  // skips nothing it cannot reach
}

TEST_F(SoundManagerTest, ReleaseKeepsIdSourcesAndDestroysNamedOnes) {
    engine::Node* player = world.app.GetEngine().CreateNode("Avatar1");
    // The two loops get ids 1 and 2, on which the numbers further down depend.
    const int ambience = sound.PlayMusic("loop", true, 0.3f);
    const int alarm = sound.PlayEffect("loop", true, 0.5f);
    sound.PlayFromUniqueSource("Player1", "loop", true, 0.2f, SoundType::SFX, player, 15);
    sound.PlayVoiceOver("long");

    sound.ReleaseAllAudioSources();
    EXPECT_FALSE(sound.IsMusicPlaying(ambience));
    EXPECT_FALSE(sound.IsPlayingVoiceOver());
    EXPECT_FALSE(sound.IsPlayingUniqueSource("Player1"));
    // The step lets the destruction of the named sources take effect before the nodes are looked
    // for.
    world.app.Step();
    EXPECT_EQ(player->FindChild("Player1"), nullptr) << "named sources are destroyed";
    // Release only stops numbered sources and hands them back, so the next play gets the first id
    // again.
    EXPECT_EQ(sound.AvailableSources(), (std::vector{ambience, alarm}));
    EXPECT_EQ(sound.PlayMusic("loop", true, 0.3f), ambience);

    // This call removes the numbered sources as well, so the list is empty afterwards instead of
    // full.
    sound.DestroyAllAudioSources();
    world.app.Step();
    EXPECT_EQ(sound.GetNode().FindChild("1"), nullptr);
    EXPECT_TRUE(sound.AvailableSources().empty());
    EXPECT_FALSE(sound.IsMusicPlaying(ambience));
    // Ids 1 and 2 are not given out again, so an id kept from before cannot mean a new source.
    EXPECT_EQ(sound.PlayEffect("beep", false, 1), 3) << "ids keep counting upward";
}

TEST_F(SoundManagerTest, AnEffectWithADelayStartsLaterAndReturnsAfterItsClip) {
    // Starts at 1.0 s and ends at 2.0 s. The checks fall at 0.5, 1.1 and 2.1 s.
    const int id = sound.PlayEffectWithDelay("beep", 1.0f, 1);
    Run(0.5);
    EXPECT_FALSE(sound.IsEffectPlaying(id));
    // The source is held during the delay, so no other play can take it.
    EXPECT_TRUE(sound.AvailableSources().empty());
    Run(0.6);
    EXPECT_TRUE(sound.IsEffectPlaying(id));
    Run(1.0);
    EXPECT_FALSE(sound.IsEffectPlaying(id));
    EXPECT_EQ(sound.AvailableSources(), std::vector{id});

    // Stopped before it started, it stays silent.
    const int stopped = sound.PlayEffectWithDelay("beep", 1.0f, 1);
    Run(0.5);
    sound.StopEffect(stopped);
    // At 1.5 s it would be in the middle of its clip had the stop not cancelled the start.
    Run(1.0);
    EXPECT_FALSE(sound.IsEffectPlaying(stopped));
}

TEST_F(SoundManagerTest, TheDelayedLoopRepeatsUntilAnyEffectStops) {
    // The first play waits 1.0 s, and 0.5 s of silence follows each one-second clip, so it sounds
    // from 1.0 to 2.0, 2.5 to 3.5 and 4.0 to 5.0 s.
    const int id = sound.PlayEffect_DelayLooping("beep", 0.5f, 1.0f, 1, SoundType::SFX);
    // The first number is the time to advance, not a point in time: the checks fall at 0.5, 1.2,
    // 2.2, 2.7, 3.6 and 4.1 s.
    const std::vector<std::pair<double, bool>> timeline = {{0.5, false}, {0.7, true},  {1.0, false},
                                                           {0.5, true},  {0.9, false}, {0.5, true}};
    for (const auto& [advance, playing] : timeline) {
        Run(advance);
        EXPECT_EQ(sound.IsEffectPlaying(id), playing) << world.app.GetEngine().RealTime();
    }
    const int other = sound.PlayEffect("beep", false, 1);
    // Stopping a different effect is enough to end the repetition.
    sound.StopEffect(other);
    // At 9.1 s a loop still alive would be sounding, in its play from 8.5 to 9.5 s, so silence
    // here proves that it ended.
    Run(5);
    EXPECT_FALSE(sound.IsEffectPlaying(id));

    // Stopping everything ends it too: a stopped source stays silent.
    const int again = sound.PlayEffect_DelayLooping("beep", 0.5f, 0.0f, 1, SoundType::SFX);
    Run(0.1);
    EXPECT_TRUE(sound.IsEffectPlaying(again));
    sound.StopAllSoundSFXNMusic();
    // Here too a surviving loop would be heard: its fourth play would run from 4.5 to 5.5 s, and
    // the check is at 5.1 s.
    Run(5);
    EXPECT_FALSE(sound.IsEffectPlaying(again));
}

TEST_F(SoundManagerTest, VoiceOverListsPlayInTurnAndStop) {
    EXPECT_FALSE(sound.IsPlayingVoiceOver());
    sound.PauseVoiceOver();  // nothing made yet: ignored
    sound.StopVoiceOver();
    // The voice-over source is made on first use, and neither call above may create it.
    EXPECT_EQ(sound.GetNode().FindChild("voiceOver"), nullptr);

    const std::vector<std::string> lines = {"beep", "long"};
    // The first line lasts until 1.0 s, and the second starts at 1.5 s after the pause.
    sound.PlayVoiceOverList(lines, 0.5f);
    AudioSource& voice = *Named("voiceOver", sound.GetNode());
    Run(0.1);
    EXPECT_EQ(voice.clip, "beep");
    EXPECT_TRUE(sound.IsPlayingVoiceOver());
    Run(1.1);  // 1.2 s: the first line ended, the pause runs
    EXPECT_FALSE(sound.IsPlayingVoiceOver());
    // Now at 1.6 s, just past the pause.
    Run(0.4);
    EXPECT_EQ(voice.clip, "long");
    EXPECT_TRUE(sound.IsPlayingVoiceOver());
    EXPECT_EQ(lines.size(), 2u) << "the caller's list is copied";

    sound.PlayVoiceOverList(lines, 0.0f);
    Run(0.1);
    sound.StopVoiceOver();
    EXPECT_FALSE(sound.IsPlayingVoiceOver());
    Run(5);
    EXPECT_FALSE(sound.IsPlayingVoiceOver()) << "the list ended with the stop";
}

TEST_F(SoundManagerTest, NextVoiceOverWaitsForTheCurrentLine) {
    // The line runs for three seconds, so the one queued at 1.0 s has to wait another two.
    sound.PlayVoiceOver("long");
    AudioSource& voice = *Named("voiceOver", sound.GetNode());
    Run(1.0);
    sound.PlayNextVoiceOver("beep");
    // At 2.5 s the queued line must not have cut in.
    Run(1.5);
    EXPECT_EQ(voice.clip, "long");
    Run(0.7);  // 3.2 s: the first line is over
    EXPECT_EQ(voice.clip, "beep");
    EXPECT_TRUE(sound.IsPlayingVoiceOver());

    // Nothing playing: the next list starts at once and is consumed.
    Run(2);
    sound.PlayNextVoiceOverList({"long", "beep"}, 0);
    Run(0.1);
    EXPECT_EQ(voice.clip, "long");
    // At 3.1 s after the start the first line is done, and with no pause the second follows
    // directly.
    Run(3.0);
    EXPECT_EQ(voice.clip, "beep");
}

}  // namespace
}  // namespace vexor::audio

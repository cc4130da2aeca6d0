#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/SoundType.h"
#include "core/Singleton.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

namespace vexor::audio {

// The client's one audio player. Music and effects play on pooled sources,
// each on its own child node named by its id (1, 2, ...; 0 means no sound):
// a non-looping play returns its source to the pool after the clip's
// length, a looping one when it is stopped. An id names a source, so the
// same id comes back for a later sound. Sounds that follow a node play on
// named sources. One stored mute switch ("MuteSound") silences music and
// effects, never voice-over. Clips are backend clip names; an empty name is
// no clip. Unknown ids and names are ignored. Main thread only.
class SoundManager final : public core::Singleton<SoundManager> {
  public:
    static constexpr std::string_view kMuteSoundKey = "MuteSound";
    static constexpr std::string_view kVoiceOverName = "voiceOver";

    struct SoundSource {
        SoundType soundType = SoundType::SFX;
        engine::Ref<engine::AudioSource> audioSource;
        float volume = 1;
        // Changes whenever the source is taken or returned, so a timer of
        // an earlier play leaves a later one alone.
        std::uint64_t take = 0;
    };

    // --- Music and effects by id ------------------------------------------
    int PlayMusic(std::string_view clip, bool isLooping, float volume);
    int PlayEffect(std::string_view clip, bool isLooping, float volume);
    // Stops, clears the clip and returns the source to the pool.
    void StopMusic(int id);
    // Stops, ends the delayed loop (whatever id it plays on) and returns the
    // source to the pool; the clip stays.
    void StopEffect(int id);
    void PauseMusic(int id);
    void ResumeMusic(int id);
    void PauseEffect(int id);
    void ResumeEffect(int id);
    bool IsMusicPlaying(int id);
    bool IsEffectPlaying(int id);
    void SetVolumeOfEffect(int id, float volume);
    // Every source recorded as SFX; music is left alone.
    void PauseEffects();
    void ResumeEffects();
    // Starts after `delay` seconds; the source returns one clip length
    // after it started.
    int PlayEffectWithDelay(std::string_view clip, float delay, float volume);
    // After `startingDelay`, plays the clip once every clip length +
    // `delayAmount` until StopEffect; one such loop at a time.
    int PlayEffect_DelayLooping(std::string_view clip, float delayAmount, float startingDelay,
                                float volume, SoundType soundType);
    int PlayEffectOneShot(std::string_view clip, float volume, SoundType soundType);

    // --- Named sources ----------------------------------------------------
    // Made on first use and reused under the same name. With a parent the
    // source follows it, heard in 3D up to `maxDistance`; without one it is
    // flat, under the manager.
    void PlayFromUniqueSource(std::string_view sourceName, std::string_view clip, bool isLooping,
                              float volume, SoundType soundType, engine::Node* parent = nullptr,
                              float maxDistance = 500);
    void StopUniqueSource(std::string_view name);
    void PauseUniqueSource(std::string_view name);
    void UnpauseUniqueSource(std::string_view name);
    void SetUniqueSourceVolume(std::string_view name, float volume);
    bool IsPlayingUniqueSource(std::string_view name);

    // --- Voice-over, on one source made on first use ----------------------
    // Cuts off what plays.
    void PlayVoiceOver(std::string_view clip);
    // Plays the clips one after another, `delayAmount` apart.
    void PlayVoiceOverList(std::span<const std::string> clips, float delayAmount);
    // The same, after the clip now playing has ended; the list is handed
    // over.
    void PlayNextVoiceOverList(std::vector<std::string> clips, float delayAmount);
    // Plays `clip` once the clip now playing has ended.
    void PlayNextVoiceOver(std::string_view clip);
    bool IsPlayingVoiceOver();
    void PauseVoiceOver();
    void UnPauseVoiceOver();
    // Ends the list and play-next sequences too (not a next-list one).
    void StopVoiceOver();

    // --- Whole manager ----------------------------------------------------
    // Stores the switch and applies it to every music and effect source.
    void MuteAllAudioSources(bool mute);
    bool IsMute() const { return isMute; }
    // Stops every source and clears its clip; named sources stay.
    void StopAllSoundSFXNMusic();
    // When a match world goes: id sources stay for reuse, the voice-over is
    // stopped, named sources are destroyed.
    void ReleaseAllAudioSources();
    // Destroys every source; later ids still count upward.
    void DestroyAllAudioSources();
    // Idempotent.
    void AddSourceToAvailableSource(int id);

    // Ids made so far, and idle ids in the order they will be handed out.
    int CreatedSources() const { return child; }
    std::vector<int> AvailableSources() const;

  protected:
    void Awake() override;

  private:
    int TakeSource(SoundType type, float volume);
    int Play(SoundType type, std::string_view clip, bool isLooping, float volume);
    SoundSource* Find(int id);
    engine::AudioSource* SourceOf(int id);
    SoundSource* FindNamed(std::string_view name);
    engine::AudioSource& VoiceOver();
    void ReturnAfter(int id, float seconds);
    void StopDelayedLoop();
    void StopRoutineSlot(engine::RoutineHandle& handle);
    void StopIdSources();
    float ClipLength(std::string_view clip) const;
    float RemainingVoiceOver();

    engine::Routine ReturnLater(int id, std::uint64_t take, float seconds);
    engine::Routine StartLater(int id, std::uint64_t take, float delay, float length);
    engine::Routine DelayedLoop(int id, std::string clip, float delayAmount, float startingDelay);
    engine::Routine VoiceOverList(std::vector<std::string> clips, float delayAmount);
    engine::Routine NextVoiceOverList(std::vector<std::string> clips, float delayAmount);
    engine::Routine NextVoiceOver(std::string clip);

    std::deque<int> availableAudioSources;
    std::map<int, SoundSource> audioSources;
    std::map<std::string, SoundSource, std::less<>> customSources;
    engine::Ref<engine::AudioSource> VoiceOverSource;
    int child = 0;
    bool isMute = false;
    std::uint64_t _takes = 0;
    engine::RoutineHandle _delayedLoop;
    engine::RoutineHandle _voiceOverList;
    engine::RoutineHandle _voiceOverNext;
    engine::RoutineHandle _voiceOverNextList;
};

}  // namespace vexor::audio

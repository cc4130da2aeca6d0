/*
 * Plays sounds by lending out pooled sources under integer ids, keeping named sources in a map and
 * holding one separate source for voice-over. A play call takes a source, configures it, starts it
 * and, unless it loops, starts a timer routine that gives the id back. Each record's take number
 * ties such a timer to the play that started it, so a stop or a reuse makes older timers harmless.
 * Routines look their source up again after each wait, because it may have been destroyed
 * meanwhile. The mute flag is read at each play and pushed to existing sources when it changes.
 */
#include "audio/SoundManager.h"

#include <algorithm>
#include <utility>

#include "common/Log.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Node.h"

namespace vexor::audio {

namespace {
// Voice-over is the one type left out, so a pooled or named source playing it keeps sounding while
// the switch is on.
bool Mutable(SoundType type) {
    return type == SoundType::Music || type == SoundType::SFX;
}
}  // namespace

void SoundManager::Awake() {
    Singleton::Awake();
    // Only the instance the singleton settled on goes on to load the setting.
    if (i() != this)
        return;
    // A setting that was never stored reads as 0, so sound starts unmuted; only the exact value 1
    // mutes.
    isMute = engine::Settings::Current().GetInt(kMuteSoundKey, 0) == 1;
}

// --- Sources ---------------------------------------------------------------

int SoundManager::TakeSource(SoundType type, float volume) {
    int id = 0;
    engine::Ref<engine::AudioSource> source;
    if (availableAudioSources.empty()) {
        // Incremented before use, so the first id is 1 and 0 stays free to mean no sound. The
        // counter is not reset when sources are destroyed, so an old id never names a new source.
        id = ++child;
    } else {
        // Idle ids are reused oldest first. The record stays in the map while idle, so its node
        // and component can be picked up again here.
        id = availableAudioSources.front();
        availableAudioSources.pop_front();
        source = audioSources[id].audioSource;
    }
    // After this block the id has a live source, which is why the play methods dereference
    // SourceOf(id) right after taking one without a check.
    if (!source) {
        // New, or its node was destroyed from outside: a fresh one by the
        // same name.
        engine::Node* node = GetNode().CreateChild(std::to_string(id));
        source = node->AddComponent<engine::AudioSource>();
    }
    // The whole record is replaced, with a new take number. Any timer still holding the old number
    // will no longer match it.
    audioSources[id] = SoundSource{type, source, volume, ++_takes};
    return id;
}

// The pointer goes stale once the record is erased, so routines call this again after each wait
// instead of keeping it.
SoundManager::SoundSource* SoundManager::Find(int id) {
    const auto it = audioSources.find(id);
    return it == audioSources.end() ? nullptr : &it->second;
}

// Null covers both an unknown id and a record whose component is gone, so callers need just one
// check.
engine::AudioSource* SoundManager::SourceOf(int id) {
    SoundSource* source = Find(id);
    return source ? source->audioSource.Get() : nullptr;
}

SoundManager::SoundSource* SoundManager::FindNamed(std::string_view name) {
    const auto it = customSources.find(name);
    return it == customSources.end() ? nullptr : &it->second;
}

void SoundManager::AddSourceToAvailableSource(int id) {
    SoundSource* source = Find(id);
    // An id queued twice could be lent to two sounds at once, so one already idle is ignored and
    // its take number left as it is.
    if (!source || std::ranges::find(availableAudioSources, id) != availableAudioSources.end())
        return;
    availableAudioSources.push_back(id);
    // Returning also changes the take. If a play got take 1 and is stopped early, the record moves
    // to 2 and the next play to 3; the first play's timer still holds 1 and does nothing.
    source->take = ++_takes;
}

std::vector<int> SoundManager::AvailableSources() const {
    return {availableAudioSources.begin(), availableAudioSources.end()};
}

float SoundManager::ClipLength(std::string_view clip) const {
    // An empty or unknown clip counts as 0 seconds, so timers based on it add no clip time and its
    // source goes back to the pool after a zero wait.
    return clip.empty() ? 0 : engine::AudioBackend::Current().ClipLength(clip).value_or(0);
}

void SoundManager::ReturnAfter(int id, float seconds) {
    // The take is read now, while it still belongs to the play just started, and handed to the
    // timer by value.
    StartRoutine(ReturnLater(id, audioSources[id].take, seconds));
}

engine::Routine SoundManager::ReturnLater(int id, std::uint64_t take, float seconds) {
    co_await engine::WaitRealtime(seconds);
    // The id alone is not enough here: the source may have been stopped and lent to another sound
    // during the wait, and returning it then would let a third sound cut that one off.
    if (const SoundSource* source = Find(id); source && source->take == take)
        AddSourceToAvailableSource(id);
}

// --- Music and effects -------------------------------------------------------

int SoundManager::PlayMusic(std::string_view clip, bool isLooping, float volume) {
    return Play(SoundType::Music, clip, isLooping, volume);
}

int SoundManager::PlayEffect(std::string_view clip, bool isLooping, float volume) {
    return Play(SoundType::SFX, clip, isLooping, volume);
}

// Shared path of music and effects; they differ only in the recorded type, which decides what
// PauseEffects and ResumeEffects touch.
int SoundManager::Play(SoundType type, std::string_view clip, bool isLooping, float volume) {
    const int id = TakeSource(type, volume);
    engine::AudioSource& source = *SourceOf(id);
    source.clip = std::string(clip);
    source.loop = isLooping;
    source.volume = volume;
    source.mute = isMute;
    source.Play();
    // A looping sound has no end to wait for, so its id stays taken until a stop call returns it.
    if (!isLooping)
        ReturnAfter(id, ClipLength(clip));
    return id;
}

void SoundManager::StopMusic(int id) {
    if (engine::AudioSource* source = SourceOf(id)) {
        source->Stop();
        source->clip.clear();
        AddSourceToAvailableSource(id);
    }
}

void SoundManager::StopEffect(int id) {
    if (engine::AudioSource* source = SourceOf(id)) {
        source->Stop();
        // There is one loop slot for the whole manager, so this ends the loop even when it plays
        // under another id.
        StopDelayedLoop();
        AddSourceToAvailableSource(id);
    }
}

// The type is not checked, so this works on any pooled id; the effect variants simply forward
// here.
void SoundManager::PauseMusic(int id) {
    if (engine::AudioSource* source = SourceOf(id))
        source->Pause();
}

void SoundManager::ResumeMusic(int id) {
    if (engine::AudioSource* source = SourceOf(id))
        source->UnPause();
}

void SoundManager::PauseEffect(int id) {
    PauseMusic(id);
}

void SoundManager::ResumeEffect(int id) {
    ResumeMusic(id);
}

bool SoundManager::IsMusicPlaying(int id) {
    engine::AudioSource* source = SourceOf(id);
    return source && source->IsPlaying();
}

bool SoundManager::IsEffectPlaying(int id) {
    return IsMusicPlaying(id);
}

void SoundManager::SetVolumeOfEffect(int id, float volume) {
    if (engine::AudioSource* source = SourceOf(id))
        source->volume = volume;
}

void SoundManager::PauseEffects() {
    for (auto& [id, source] : audioSources) {
        // The type is the one recorded when the source was last taken. Named sources and the
        // voice-over live outside this map and are not reached.
        if (source.soundType == SoundType::SFX && source.audioSource)
            source.audioSource->Pause();
    }
}

void SoundManager::ResumeEffects() {
    for (auto& [id, source] : audioSources) {
        if (source.soundType == SoundType::SFX && source.audioSource)
            source.audioSource->UnPause();
    }
}

int SoundManager::PlayEffectWithDelay(std::string_view clip, float delay, float volume) {
    const int id = TakeSource(SoundType::SFX, volume);
    engine::AudioSource& source = *SourceOf(id);
    source.clip = std::string(clip);
    source.volume = volume;
    source.mute = isMute;
    source.loop = false;
    // The source is set up and its id returned at once, but it stays silent until the routine
    // starts it. Passing the take lets a stop during the delay cancel the start.
    StartRoutine(StartLater(id, audioSources[id].take, delay, ClipLength(clip)));
    return id;
}

engine::Routine SoundManager::StartLater(int id, std::uint64_t take, float delay, float length) {
    co_await engine::WaitRealtime(delay);
    const SoundSource* record = Find(id);
    // The sound was stopped, its id was reused or its node was destroyed during the delay, so
    // there is nothing left to start.
    if (!record || record->take != take || !record->audioSource)
        co_return;
    record->audioSource->Play();
    // The return timer begins only now. With a delay of 2 s and a 0.5 s clip, the source goes back
    // about 2.5 s after the call.
    co_await ReturnLater(id, take, length);
}

int SoundManager::PlayEffect_DelayLooping(std::string_view clip, float delayAmount,
                                          float startingDelay, float volume, SoundType soundType) {
    // Ending the previous loop first frees the single slot, so two loops never run side by side.
    StopDelayedLoop();
    const int id = TakeSource(soundType, volume);
    engine::AudioSource& source = *SourceOf(id);
    source.mute = soundType != SoundType::VO && isMute;
    source.volume = volume;
    // The routine gets its own copy of the clip name, because the caller's view may be gone by the
    // time the first wait ends.
    _delayedLoop = StartRoutine(DelayedLoop(id, std::string(clip), delayAmount, startingDelay));
    return id;
}

engine::Routine SoundManager::DelayedLoop(int id, std::string clip, float delayAmount,
                                          float startingDelay) {
    co_await engine::WaitRealtime(startingDelay);
    // An empty name ends the routine after the starting delay without playing anything.
    while (!clip.empty()) {
        engine::AudioSource* source = SourceOf(id);
        if (!source)
            co_return;
        source->PlayOneShot(clip);
        // The gap is counted from the end of the clip: a 0.5 s clip with a delay of 2 s starts
        // every 2.5 s.
        co_await engine::WaitRealtime(ClipLength(clip) + delayAmount);
    }
}

void SoundManager::StopDelayedLoop() {
    StopRoutineSlot(_delayedLoop);
}

void SoundManager::StopRoutineSlot(engine::RoutineHandle& handle) {
    // The slot is emptied before the routine is stopped, so a second call finds no handle and does
    // nothing.
    if (handle)
        StopRoutine(std::exchange(handle, {}));
}

int SoundManager::PlayEffectOneShot(std::string_view clip, float volume, SoundType soundType) {
    const int id = TakeSource(soundType, volume);
    engine::AudioSource& source = *SourceOf(id);
    source.volume = volume;
    source.mute = soundType != SoundType::VO && isMute;
    source.PlayOneShot(clip);
    // The clip name goes straight to PlayOneShot, so the timer is measured from the argument and
    // not from the source's clip field.
    ReturnAfter(id, ClipLength(clip));
    return id;
}

// --- Named sources -------------------------------------------------------------

void SoundManager::PlayFromUniqueSource(std::string_view sourceName, std::string_view clip,
                                        bool isLooping, float volume, SoundType soundType,
                                        engine::Node* parent, float maxDistance) {
    SoundSource* named = FindNamed(sourceName);
    // A named source can vanish with the parent it was following. The record then remains without
    // a component, and a new node is made under the same name.
    if (!named || !named->audioSource) {
        engine::Node* node = GetNode().CreateChild(std::string(sourceName));
        auto* created = node->AddComponent<engine::AudioSource>();
        // Assigning through the key replaces a stale record or adds a first one. The take stays 0,
        // since named sources are not pooled and have no return timers.
        named = &(customSources[std::string(sourceName)] = SoundSource{soundType, created, volume});
    }
    named->soundType = soundType;
    named->volume = volume;
    engine::AudioSource& source = *named->audioSource;
    engine::Node& node = source.GetNode();
    // The placement is set on every call, so a source that last followed a node goes back under
    // the manager and turns flat when no parent is given.
    if (!parent) {
        node.SetParent(&GetNode(), false);
        source.spatialBlend = 0;
        source.rolloff = engine::AudioRolloff::Logarithmic;
    } else {
        node.SetParent(parent, false);
        // Puts the source exactly at its parent, clearing any offset left from before.
        node.SetLocalPosition({0, 0, 0});
        source.spatialBlend = 1;
        source.rolloff = engine::AudioRolloff::Linear;
        source.maxDistance = maxDistance;
    }
    source.clip = std::string(clip);
    source.loop = isLooping;
    source.volume = volume;
    source.mute = soundType != SoundType::VO && isMute;
    source.Play();
}

void SoundManager::StopUniqueSource(std::string_view name) {
    if (SoundSource* named = FindNamed(name); named && named->audioSource)
        named->audioSource->Stop();
}

void SoundManager::PauseUniqueSource(std::string_view name) {
    if (SoundSource* named = FindNamed(name); named && named->audioSource)
        named->audioSource->Pause();
}

void SoundManager::UnpauseUniqueSource(std::string_view name) {
    if (SoundSource* named = FindNamed(name); named && named->audioSource)
        named->audioSource->UnPause();
}

void SoundManager::SetUniqueSourceVolume(std::string_view name, float volume) {
    if (SoundSource* named = FindNamed(name); named && named->audioSource)
        named->audioSource->volume = volume;
}

bool SoundManager::IsPlayingUniqueSource(std::string_view name) {
    SoundSource* named = FindNamed(name);
    return named && named->audioSource && named->audioSource->IsPlaying();
}

// --- Voice-over -------------------------------------------------------------------

engine::AudioSource& SoundManager::VoiceOver() {
    // The component is created when first needed, and again if its node has been destroyed. It
    // sits in neither map, so muting and the id-based calls leave it alone.
    if (!VoiceOverSource) {
        engine::Node* node = GetNode().CreateChild(std::string(kVoiceOverName));
        VoiceOverSource = node->AddComponent<engine::AudioSource>();
    }
    return *VoiceOverSource;
}

float SoundManager::RemainingVoiceOver() {
    // A paused clip still counts as unfinished. For a 2 s clip stopped at 0.5 s by a pause the
    // result is 1.5; an unknown clip has length 0, and the clamp keeps the result from going
    // negative.
    engine::AudioSource& source = VoiceOver();
    // A clip that has ended leaves nothing to wait for.
    if (!source.IsPlaying() && !source.Channel().IsPaused())
        return 0;
    return std::max(0.0f, ClipLength(source.clip) - source.Time());
}

void SoundManager::PlayVoiceOver(std::string_view clip) {
    engine::AudioSource& source = VoiceOver();
    source.clip = std::string(clip);
    source.Play();
}

void SoundManager::PlayVoiceOverList(std::span<const std::string> clips, float delayAmount) {
    VoiceOver();
    StopRoutineSlot(_voiceOverList);
    // The span is copied into a vector because the routine outlives this call and the caller's
    // strings may not.
    _voiceOverList = StartRoutine(
        VoiceOverList(std::vector<std::string>(clips.begin(), clips.end()), delayAmount));
}

void SoundManager::PlayNextVoiceOverList(std::vector<std::string> clips, float delayAmount) {
    VoiceOver();
    // A list still waiting or playing in this slot is dropped, so the latest call wins.
    StopRoutineSlot(_voiceOverNextList);
    _voiceOverNextList = StartRoutine(NextVoiceOverList(std::move(clips), delayAmount));
}

void SoundManager::PlayNextVoiceOver(std::string_view clip) {
    VoiceOver();
    StopRoutineSlot(_voiceOverNext);
    _voiceOverNext = StartRoutine(NextVoiceOver(std::string(clip)));
}

engine::Routine SoundManager::VoiceOverList(std::vector<std::string> clips, float delayAmount) {
    std::deque<std::string> queue(std::make_move_iterator(clips.begin()),
                                  std::make_move_iterator(clips.end()));
    while (!queue.empty()) {
        const std::string clip = std::move(queue.front());
        queue.pop_front();
        PlayVoiceOver(clip);
        // With a 1.5 s clip and a delay of 0.5 s the next one starts 2 s after this one. An
        // unknown clip takes up only the delay.
        co_await engine::WaitRealtime(ClipLength(clip) + delayAmount);
    }
}

engine::Routine SoundManager::NextVoiceOverList(std::vector<std::string> clips, float delayAmount) {
    // The remaining time is read once, when the routine gets here; a clip started later does not
    // lengthen the wait.
    co_await engine::WaitRealtime(RemainingVoiceOver());
    co_await VoiceOverList(std::move(clips), delayAmount);
}

engine::Routine SoundManager::NextVoiceOver(std::string clip) {
    co_await engine::WaitRealtime(RemainingVoiceOver());
    PlayVoiceOver(clip);
    co_await engine::WaitRealtime(ClipLength(clip));
}

bool SoundManager::IsPlayingVoiceOver() {
    // Querying does not create the source; before the first voice-over the answer is simply false.
    return VoiceOverSource && VoiceOverSource->IsPlaying();
}

void SoundManager::PauseVoiceOver() {
    if (VoiceOverSource)
        VoiceOverSource->Pause();
}

void SoundManager::UnPauseVoiceOver() {
    if (VoiceOverSource)
        VoiceOverSource->UnPause();
}

void SoundManager::StopVoiceOver() {
    if (!VoiceOverSource)
        return;
    VoiceOverSource->Stop();
    StopRoutineSlot(_voiceOverList);
    StopRoutineSlot(_voiceOverNext);
}

// --- Whole manager ------------------------------------------------------------------

void SoundManager::MuteAllAudioSources(bool mute) {
    isMute = mute;
    // A failed store is only logged. The switch still takes effect now, but may not be there at
    // the next start.
    if (!engine::Settings::Current().SetInt(kMuteSoundKey, mute ? 1 : 0))
        Log::Warning("SoundManager", "the mute switch could not be stored");
    auto apply = [this](SoundSource& source) {
        if (Mutable(source.soundType) && source.audioSource)
            source.audioSource->mute = isMute;
    };
    for (auto& [id, source] : audioSources)
        apply(source);
    for (auto& [name, source] : customSources)
        apply(source);
}

void SoundManager::StopIdSources() {
    // A stopped source must stay silent: the delayed loop would replay it.
    StopDelayedLoop();
    for (auto& [id, source] : audioSources) {
        if (engine::AudioSource* audio = source.audioSource.Get()) {
            audio->Stop();
            audio->clip.clear();
        }
        // Ids already idle are skipped by the duplicate check. The call changes the queue and the
        // record's take but not the map's keys, so the loop over the map stays valid.
        AddSourceToAvailableSource(id);
    }
}

void SoundManager::StopAllSoundSFXNMusic() {
    StopIdSources();
    for (auto& [name, source] : customSources) {
        if (engine::AudioSource* audio = source.audioSource.Get()) {
            audio->Stop();
            audio->clip.clear();
        }
    }
}

void SoundManager::ReleaseAllAudioSources() {
    StopIdSources();
    if (VoiceOverSource) {
        VoiceOverSource->Stop();
        VoiceOverSource->clip.clear();
    }
    for (auto& [name, source] : customSources) {
        if (engine::AudioSource* audio = source.audioSource.Get()) {
            audio->Stop();
            audio->clip.clear();
            // The node goes too, so the next play under this name builds a new source.
            audio->GetNode().Destroy();
        }
    }
    customSources = {};
}

void SoundManager::DestroyAllAudioSources() {
    StopDelayedLoop();
    for (auto& [id, source] : audioSources) {
        if (engine::AudioSource* audio = source.audioSource.Get())
            audio->GetNode().Destroy();
    }
    availableAudioSources.clear();
    // With the records gone, pending return and delayed-start timers find no id and end quietly.
    audioSources.clear();
    if (VoiceOverSource) {
        VoiceOverSource->Stop();
        VoiceOverSource->clip.clear();
    }
    for (auto& [name, source] : customSources) {
        if (engine::AudioSource* audio = source.audioSource.Get())
            audio->GetNode().Destroy();
    }
    customSources.clear();
}

}  // namespace vexor::audio

/*
 * Holds the catalogue of sound clips: their names, their lengths and the format they are rendered
 * in. The synthesizer walks the table to decide which files to write and how many samples each
 * gets, and playback code asks for clips by the same name constants. One string therefore serves
 * as file stem, recipe key and playback name, and changing it changes all three.
 */
#pragma once

#include <array>
#include <string_view>

namespace vexor::audio {

// The clips the build synthesizes into <build>/Sounds/<name>.wav (16-bit
// PCM, mono, kSampleRate), by the names components hand the sound manager.
// A backend learns them from that folder (AudioNullBackend::AddWavClips).
struct SoundClips {
    // The name is a view, so it must point at storage that outlives the table, as the constants
    // below do.
    struct Clip {
        std::string_view name;
        float seconds;
    };

    static constexpr int kSampleRate = 22050;
    static constexpr std::string_view kFolder = "Sounds";

    static constexpr std::string_view kMenuAmbience = "MenuAmbience";
    static constexpr std::string_view kGameAmbience = "GameAmbience";
    static constexpr std::string_view kFootsteps = "Footsteps";
    static constexpr std::string_view kKill = "Kill";
    static constexpr std::string_view kKillSplash = "KillSplash";
    static constexpr std::string_view kEjectVexor = "EjectVexor";
    static constexpr std::string_view kEjectAgent = "EjectAgent";
    static constexpr std::string_view kElectricitySabotage = "ElectricitySabotage";
    static constexpr std::string_view kElectricityFixed = "ElectricityFixed";
    static constexpr std::string_view kEnergyAlarm = "EnergyAlarm";
    static constexpr std::string_view kWireCorrect = "WireCorrect";
    static constexpr std::string_view kWireWrong = "WireWrong";
    static constexpr std::string_view kSwitch = "Switch";
    static constexpr std::string_view kPanelOpen = "PanelOpen";
    static constexpr std::string_view kSwitchFlip = "SwitchFlip";
    static constexpr std::string_view kTemperatureStart = "TemperatureStart";
    static constexpr std::string_view kTemperatureProgress = "TemperatureProgress";
    static constexpr std::string_view kTemperatureEnd = "TemperatureEnd";
    static constexpr std::string_view kNoteCorrect = "NoteCorrect";
    static constexpr std::string_view kNoteWrong = "NoteWrong";
    static constexpr std::string_view kCodeRed = "CodeRed";
    static constexpr std::string_view kCodeBlue = "CodeBlue";
    static constexpr std::string_view kCodeGreen = "CodeGreen";

    // The constants above must stay declared before this table, which reads them. The size is
    // written by hand: an extra row fails to compile, while a missing one would leave an entry
    // with an empty name and zero length.
    static constexpr std::array<Clip, 23> kAll = {{
        {kMenuAmbience, 8.0f},
        {kGameAmbience, 8.0f},
        {kFootsteps, 0.5f},
        {kKill, 0.6f},
        {kKillSplash, 0.5f},
        {kEjectVexor, 1.5f},
        {kEjectAgent, 1.5f},
        {kElectricitySabotage, 1.2f},
        {kElectricityFixed, 0.8f},
        {kEnergyAlarm, 1.0f},
        {kWireCorrect, 0.25f},
        {kWireWrong, 0.35f},
        {kSwitch, 0.12f},
        {kPanelOpen, 0.3f},
        {kSwitchFlip, 0.12f},
        {kTemperatureStart, 0.3f},
        {kTemperatureProgress, 1.0f},
        {kTemperatureEnd, 0.6f},
        {kNoteCorrect, 0.2f},
        {kNoteWrong, 0.3f},
        {kCodeRed, 0.25f},
        {kCodeBlue, 0.25f},
        {kCodeGreen, 0.25f},
    }};

    // Samples in a clip of `seconds`.
    static constexpr int SampleCount(float seconds) {
        // Adding a half before truncating rounds to the nearest sample for lengths of zero or
        // more: 0.25 s gives 5512.5, which becomes 5513.
        return static_cast<int>(seconds * kSampleRate + 0.5f);
    }
};

}  // namespace vexor::audio

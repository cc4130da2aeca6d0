// Writes the game's sound clips as 16-bit mono WAV files into the folder
// given on the command line. Run by the build; every clip of SoundClips has
// a recipe here, and a missing one fails the build.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "audio/SoundClips.h"

namespace {

using vexor::audio::SoundClips;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// One note: a wave sliding from f0 to f1 Hz, shaped by a linear attack and
// release inside [start, start + length).
struct Tone {
    float start;
    float length;
    float f0;
    float f1;
    Wave wave = Wave::Sine;
    float gain = 0.5f;
    float attack = 0.005f;
    float release = 0.05f;
};

using Recipe = std::vector<Tone>;

// The phase is counted in cycles, not radians, and only its fraction matters. The noise argument
// carries the generator's state from one sample to the next; the other waves leave it alone.
float Oscillator(Wave wave, double phase, std::uint32_t& noise) {
    const double cycle = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine:
            return static_cast<float>(std::sin(2 * std::numbers::pi * cycle));
        case Wave::Square:
            // Square and saw reach only 0.6 in either direction, while sine and triangle reach 1.
            return cycle < 0.5 ? 0.6f : -0.6f;
        case Wave::Triangle:
            // Rises from -1 at the start of the cycle to 1 at its middle and falls back: a quarter
            // cycle gives 0, a half gives 1, three quarters give 0.
            return static_cast<float>(cycle < 0.5 ? 4 * cycle - 1 : 3 - 4 * cycle);
        case Wave::Saw:
            return static_cast<float>(2 * cycle - 1) * 0.6f;
        case Wave::Noise:
            // Unsigned arithmetic wraps at 32 bits, which this generator relies on.
            noise = noise * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves a 24-bit number; divided by 2^23 it lies in [0, 2),
            // and subtracting 1 centres it in [-1, 1).
            return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    return 0;
}

// Adds the tone to what the buffer already holds, so overlapping tones mix and their order hardly
// matters. The buffer must have its final size beforehand, since nothing here grows it.
void Render(const Tone& tone, std::vector<float>& out) {
    const int rate = SoundClips::kSampleRate;
    const int first = static_cast<int>(tone.start * rate);
    const int count = static_cast<int>(tone.length * rate);
    // The fixed seed makes each build produce the same noise.
    std::uint32_t noise = 0x9e3779b9u;
    double phase = 0;
    // The part of a tone that runs past the end of the clip is cut off, without its release.
    for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
        const float t = static_cast<float>(i) / rate;
        const float k = tone.length > 0 ? t / tone.length : 0;
        const float frequency = tone.f0 + (tone.f1 - tone.f0) * k;
        // Climbs from 0 to 1 over the attack: with 0.005 s it is at one half after 0.0025 s. An
        // attack of 0 starts at full level and avoids the division.
        const float rise = tone.attack > 0 ? std::min(1.0f, t / tone.attack) : 1.0f;
        const float fall =
            tone.release > 0 ? std::clamp((tone.length - t) / tone.release, 0.0f, 1.0f) : 1.0f;
        out[first + i] += tone.gain * rise * fall * Oscillator(tone.wave, phase, noise);
        // Summing the steps keeps the wave continuous while the pitch slides; multiplying the
        // current frequency by the time would make a slide overshoot its end pitch. At 880 Hz each
        // sample advances about 0.04 of a cycle.
        phase += frequency / rate;
    }
}

// Notes of a chord held from `start` for `length`.
void Chord(Recipe& recipe, float start, float length, std::initializer_list<float> notes,
           float gain) {
    // The notes share one gain, so three at 0.12 add up to at most 0.36. The slow attack and
    // release let each chord swell in and fade out before the next.
    for (const float note : notes)
        recipe.push_back({start, length, note, note, Wave::Sine, gain, 0.4f, 0.6f});
}

Recipe MenuAmbience() {
    // A calm loop: A minor, F, C, G, two seconds each, over a soft bass.
    Recipe recipe;
    const float chords[4][3] = {{220.0f, 261.6f, 329.6f},
                                {174.6f, 220.0f, 261.6f},
                                {196.0f, 261.6f, 329.6f},
                                {196.0f, 246.9f, 293.7f}};
    const float bass[4] = {110.0f, 87.3f, 130.8f, 98.0f};
    for (int i = 0; i < 4; ++i) {
        // Chords start at 0, 2, 4 and 6 s, so the last one fades out right at the clip's 8 s and
        // the loop joins at near silence.
        const float at = 2.0f * static_cast<float>(i);
        Chord(recipe, at, 2.0f, {chords[i][0], chords[i][1], chords[i][2]}, 0.12f);
        recipe.push_back({at, 1.9f, bass[i], bass[i], Wave::Triangle, 0.2f, 0.05f, 0.5f});
    }
    return recipe;
}

Recipe GameAmbience() {
    // The station's hum: a low drone that swells and a sparse beacon blip.
    Recipe recipe;
    // Two passes of 4 s fill the 8 s clip, with blips at 1, 3, 5 and 7 s, so their spacing stays
    // even across the loop point.
    for (int i = 0; i < 2; ++i) {
        const float at = 4.0f * static_cast<float>(i);
        recipe.push_back({at, 4.0f, 55.0f, 55.0f, Wave::Sine, 0.35f, 1.5f, 1.5f});
        recipe.push_back({at, 4.0f, 110.0f, 110.5f, Wave::Triangle, 0.12f, 1.8f, 1.8f});
        recipe.push_back({at + 1.0f, 0.15f, 880.0f, 880.0f, Wave::Sine, 0.1f, 0.005f, 0.1f});
        recipe.push_back({at + 3.0f, 0.15f, 660.0f, 660.0f, Wave::Sine, 0.08f, 0.005f, 0.1f});
    }
    return recipe;
}

Recipe Alarm() {
    // Two-tone siren, loop-safe: each half starts and ends at silence.
    return {{0.0f, 0.5f, 880.0f, 880.0f, Wave::Square, 0.35f, 0.01f, 0.02f},
            {0.5f, 0.5f, 660.0f, 660.0f, Wave::Square, 0.35f, 0.01f, 0.02f}};
}

Recipe Blip(float length, float f0, float f1, Wave wave = Wave::Sine, float gain = 0.6f) {
    // The release takes 60 percent of the length: a 0.25 s blip holds until 0.1 s and fades over
    // the remaining 0.15 s.
    return {{0.0f, length, f0, f1, wave, gain, 0.005f, length * 0.6f}};
}

// Keys are views of the SoundClips constants, which live for the whole program. A new clip needs
// an entry here as well as a row in kAll, and its tones should fit the length given there.
std::map<std::string_view, Recipe> Recipes() {
    using C = SoundClips;
    std::map<std::string_view, Recipe> recipes;
    recipes[C::kMenuAmbience] = MenuAmbience();
    recipes[C::kGameAmbience] = GameAmbience();
    // Two steps 0.25 s apart in a 0.5 s clip keep an even pace when the clip is looped.
    recipes[C::kFootsteps] = {{0.0f, 0.08f, 120.0f, 60.0f, Wave::Noise, 0.3f, 0.003f, 0.06f},
                              {0.25f, 0.08f, 120.0f, 60.0f, Wave::Noise, 0.25f, 0.003f, 0.06f}};
    recipes[C::kKill] = {{0.0f, 0.6f, 300.0f, 60.0f, Wave::Saw, 0.6f, 0.005f, 0.3f},
                         {0.0f, 0.2f, 0.0f, 0.0f, Wave::Noise, 0.3f, 0.002f, 0.15f}};
    recipes[C::kKillSplash] = {{0.0f, 0.5f, 0.0f, 0.0f, Wave::Noise, 0.5f, 0.01f, 0.4f},
                               {0.0f, 0.3f, 200.0f, 80.0f, Wave::Sine, 0.3f, 0.005f, 0.2f}};
    recipes[C::kEjectVexor] = {{0.0f, 0.5f, 440.0f, 440.0f, Wave::Square, 0.3f},
                               {0.5f, 0.5f, 349.2f, 349.2f, Wave::Square, 0.3f},
                               {1.0f, 0.5f, 220.0f, 110.0f, Wave::Square, 0.3f, 0.005f, 0.3f}};
    recipes[C::kEjectAgent] = {{0.0f, 0.5f, 293.7f, 293.7f, Wave::Triangle, 0.4f},
                               {0.5f, 0.5f, 261.6f, 261.6f, Wave::Triangle, 0.4f},
                               {1.0f, 0.5f, 196.0f, 196.0f, Wave::Triangle, 0.4f, 0.005f, 0.3f}};
    recipes[C::kElectricitySabotage] = {{0.0f, 1.2f, 0.0f, 0.0f, Wave::Noise, 0.25f, 0.01f, 0.3f},
                                        {0.0f, 1.2f, 120.0f, 40.0f, Wave::Saw, 0.4f, 0.01f, 0.4f}};
    recipes[C::kElectricityFixed] = {{0.0f, 0.8f, 200.0f, 600.0f, Wave::Sine, 0.5f, 0.01f, 0.3f}};
    recipes[C::kEnergyAlarm] = Alarm();
    recipes[C::kWireCorrect] = Blip(0.25f, 880.0f, 1320.0f);
    recipes[C::kWireWrong] = Blip(0.35f, 220.0f, 150.0f, Wave::Square);
    recipes[C::kSwitch] = Blip(0.12f, 1500.0f, 900.0f, Wave::Square, 0.4f);
    recipes[C::kPanelOpen] = Blip(0.3f, 400.0f, 800.0f, Wave::Triangle);
    recipes[C::kSwitchFlip] = Blip(0.12f, 1100.0f, 700.0f, Wave::Square, 0.4f);
    recipes[C::kTemperatureStart] = Blip(0.3f, 500.0f, 700.0f, Wave::Triangle);
    // Tones at 300 and 303 Hz drift in and out of step three times a second, which gives a slow
    // throb. Both complete whole cycles in the 1 s clip.
    recipes[C::kTemperatureProgress] = {
        {0.0f, 1.0f, 300.0f, 300.0f, Wave::Triangle, 0.3f, 0.05f, 0.05f},
        {0.0f, 1.0f, 303.0f, 303.0f, Wave::Sine, 0.2f, 0.05f, 0.05f}};
    recipes[C::kTemperatureEnd] = {{0.0f, 0.2f, 523.3f, 523.3f, Wave::Sine, 0.4f},
                                   {0.2f, 0.4f, 784.0f, 784.0f, Wave::Sine, 0.4f, 0.005f, 0.3f}};
    recipes[C::kNoteCorrect] = Blip(0.2f, 1046.5f, 1046.5f);
    recipes[C::kNoteWrong] = Blip(0.3f, 155.6f, 146.8f, Wave::Saw);
    recipes[C::kCodeRed] = Blip(0.25f, 392.0f, 392.0f, Wave::Triangle);
    recipes[C::kCodeBlue] = Blip(0.25f, 523.3f, 523.3f, Wave::Triangle);
    recipes[C::kCodeGreen] = Blip(0.25f, 659.3f, 659.3f, Wave::Triangle);
    return recipes;
}

// Writes the low byte first, as WAV requires, whatever the byte order of the machine: 22050 is
// 0x5622 and goes out as 22 56.
void Put(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool WriteWav(const std::filesystem::path& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Two bytes per sample: a 0.12 s clip has 2646 samples and 5292 bytes of data.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(SoundClips::kSampleRate);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header contributes 36.
    Put(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    Put(out, 16, 4);        // fmt chunk size
    Put(out, 1, 2);         // PCM
    Put(out, 1, 2);         // mono
    Put(out, rate, 4);      // sample rate
    Put(out, rate * 2, 4);  // byte rate
    Put(out, 2, 2);         // block align
    Put(out, 16, 2);        // bits per sample
    out.write("data", 4);
    Put(out, dataBytes, 4);
    for (const float sample : samples) {
        // Clamping comes before scaling so that the value fits 16 bits. A peak of 0.8 becomes
        // 26214.
        const auto value =
            static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767));
        Put(out, static_cast<std::uint16_t>(value), 2);
    }
    // Stream errors stick, so this one test also reports a failed open or an earlier failed write.
    return static_cast<bool>(out);
}

// The clip's samples, scaled so the loudest peak sits at 0.8.
std::vector<float> Synthesize(const Recipe& recipe, float seconds) {
    // Starts as silence because Render only adds.
    std::vector<float> samples(static_cast<std::size_t>(SoundClips::SampleCount(seconds)), 0.0f);
    for (const Tone& tone : recipe)
        Render(tone, samples);
    float peak = 0;
    for (const float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    // A silent clip has no peak to divide by and stays at zero. Otherwise a peak of 0.4 doubles
    // every sample, so gains in a recipe set only the balance between its own tones, not how loud
    // the clip is against others.
    if (peak > 0) {
        for (float& sample : samples)
            sample *= 0.8f / peak;
    }
    return samples;
}

}  // namespace

// Returns 2 for wrong usage and 1 for any failure, both of which a build step sees as an error.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // With the error_code form a failure is reported below instead of thrown, and a folder that
    // already exists is no error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    const auto recipes = Recipes();
    // The catalogue drives the loop, so a recipe without a row in kAll is never written. The first
    // failure ends the run and leaves the files written before it in place.
    for (const SoundClips::Clip& clip : SoundClips::kAll) {
        const auto recipe = recipes.find(clip.name);
        if (recipe == recipes.end()) {
            // The length is passed along because a string_view need not end in a null character.
            std::fprintf(stderr, "no recipe for the clip %.*s\n",
                         static_cast<int>(clip.name.size()), clip.name.data());
            return 1;
        }
        const auto path = folder / (std::string(clip.name) + ".wav");
        if (!WriteWav(path, Synthesize(recipe->second, clip.seconds))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

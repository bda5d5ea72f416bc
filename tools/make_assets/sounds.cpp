// The sound effects, the praise voices and the background tune.
//
// Sections:
//   Voices   espeak-ng speaks the praise words
//   Effects  taps, coin, glitter, cheering crowd, the play chime (WAV)
//   Music    the looping background tune

#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio.h"
#include "pack.h"
#include "rng.h"

namespace assets {
namespace {

// Builds the game's audio and hands the encoded files to a Pack. Praise phrases take a detour:
// speakPraises starts one child process per phrase, speakVoice is the speaking side that sends the
// sample rate and raw samples back through a pipe, and writeVoices encodes the results in a
// separate step. Effects and music need no outside help; they are summed sample by sample into
// float buffers from sine partials and filtered noise, then encoded by makeSounds and makeMusic.
// The functions that return a string use an empty one for success and stop at the first failure
// with a message.
constexpr double kTau = 6.283185307179586;

// --- Voices --------------------------------------------------------------------------------------

std::vector<short>* gVoiceTarget = nullptr;

// espeak-ng calls this repeatedly during synthesis, each time with the next chunk, and with a null
// wav once it has finished, so chunks are appended and null is ignored. Returning 0 tells the
// library to carry on; 1 would abort the phrase.
int collectSamples(short* wav, int count, espeak_EVENT*) {
    if (wav != nullptr && count > 0 && gVoiceTarget != nullptr)
        gVoiceTarget->insert(gVoiceTarget->end(), wav, wav + count);
    return 0;
}

struct Praise {
    const char* file;
    const char* words;
    const char* voice;
    int pitch;  // 0..99
    int rate;   // words per minute
};

// Cheerful, a little high and quick; "nice1" is a second voice saying "nice".
constexpr Praise kPraises[] = {
    {"Fantastic!.mp3", "Fantastic!", "en-us+f3", 70, 150},
    {"good.mp3", "Good!", "en-us+m3", 60, 150},
    {"I like it.mp3", "I like it!", "en-us+f2", 65, 155},
    {"nice.mp3", "Nice!", "en-us+m1", 55, 150},
    {"nice1.mp3", "Nice one!", "en-us+f4", 72, 160},
    {"ohwow.mp3", "Oh, wow!", "en-us+f3", 75, 140},
    {"Perfect.mp3", "Perfect!", "en-us+m3", 62, 150},
};

// Speaks one voice in a program of its own (`speaker --speak-voice K`), so it starts from a fresh
// espeak-ng: the library carries state from one phrase into the next (so order mattered) and
// hangs when started a second time. The new program's rand() is its own too, whatever other
// threads of this process draw. It is spawned, not merely forked: a fork of a process whose other
// threads hold a lock (the allocator's, say) leaves that lock held for good in the child.
// Returns the sample rate (0 on failure) and fills `pcm`.
int speakInChild(const std::string& speaker, std::size_t index, std::vector<short>& pcm) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of any program started from this process, including
    // one spawned by another thread at the same moment. A stray copy of the write end would hold
    // back end of file for the reader below.
    if (pipe2(fds, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made by dup2 does not inherit close-on-exec, so the child keeps the pipe only
    // as its standard output.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string arg = std::to_string(index);
    char* const argv[] = {const_cast<char*>(speaker.c_str()), const_cast<char*>("--speak-voice"),
                          const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn does not search PATH, so `speaker` has to be a usable path to the program.
    const int spawned = posix_spawn(&pid, speaker.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before reading; while it stayed open, read would
    // never report end of file and the loop below would hang.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return 0;
    }
    std::vector<unsigned char> bytes;
    unsigned char buf[16384];
    // Drains the pipe before waiting for the child. In the other order, a phrase larger than the
    // pipe's buffer would block the child in write while the parent blocked in waitpid.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int rate = 0;
    // A usable reply needs a normal exit with code 0 and at least the leading int. Output from a
    // child that failed halfway is discarded, even if many samples arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.size() < sizeof rate) return 0;
    std::memcpy(&rate, bytes.data(), sizeof rate);
    // After the 4-byte rate, everything is 16-bit samples: 44104 bytes give 44100 / 2 = 22050
    // samples. An odd trailing byte is dropped by the division.
    pcm.resize((bytes.size() - sizeof rate) / sizeof(short));
    std::memcpy(pcm.data(), bytes.data() + sizeof rate, pcm.size() * sizeof(short));
    return rate;
}

// write may accept only part of a large block on a pipe, so this loops until everything is out,
// retrying when a signal interrupts it.
bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// The speaking half of speakInChild. It writes the rate as an int and then the samples as shorts,
// both in native byte order, so the two functions must change together. Nothing else may be
// written to `fd`, since the reader takes the first bytes as the rate. Returns 0 on success, 1
// when speech or writing fails and 2 for an index outside the table.
int speakVoice(std::size_t index, int fd) {
    if (index >= std::size(kPraises)) return 2;
    const Praise& p = kPraises[index];
    std::vector<short> samples;
    // Synchronous mode makes espeak_Synth return only after the callback has received all the
    // audio, so `samples` is complete once that call ends. The return value is the sample rate, or
    // negative on error.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (rate <= 0 ||
        (espeak_SetVoiceByName(p.voice) != EE_OK && espeak_SetVoiceByName("en") != EE_OK))
        return 1;
    espeak_SetSynthCallback(collectSamples);
    espeak_SetParameter(espeakRATE, p.rate, 0);
    espeak_SetParameter(espeakPITCH, p.pitch, 0);
    espeak_SetParameter(espeakRANGE, 90, 0);
    // The breathy voices take their noise from rand().
    std::srand(static_cast<unsigned>(index) + 1);
    gVoiceTarget = &samples;
    if (espeak_Synth(p.words, std::strlen(p.words) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                     nullptr, nullptr) != EE_OK)
        return 1;
    gVoiceTarget = nullptr;
    return writeAll(fd, &rate, sizeof rate) &&
                   writeAll(fd, samples.data(), samples.size() * sizeof(short))
               ? 0
               : 1;
}

// Appends the phrases to `out` in the order they were spoken, so `backwards` reverses that order
// too; each phrase keeps its own table index and therefore its own random seed. After a failure,
// `out` still holds the phrases that succeeded before it.
std::string speakPraises(std::vector<NamedSound>& out, const std::string& speaker, bool backwards) {
    const std::size_t count = std::size(kPraises);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = backwards ? count - 1 - i : i;
        const Praise& p = kPraises[k];
        std::vector<short> pcm;
        const int rate = speakInChild(speaker, k, pcm);
        // A failure on the very first phrase is blamed on the installation; later ones name the
        // phrase instead.
        if (rate <= 0 && i == 0) return "espeak-ng could not start (is espeak-ng-data installed?)";
        // Less than a tenth of a second counts as failed speech: at 22050 samples a second,
        // anything under 2205 samples.
        if (rate <= 0 || pcm.size() < static_cast<std::size_t>(rate) / 10)
            return std::string("espeak-ng could not speak ") + p.file;
        Sound s;
        s.rate = rate;
        s.samples.reserve(pcm.size());
        // Maps the 16-bit range to -1.0 up to just under 1.0: -32768 becomes -1.0 and 16384
        // becomes 0.5.
        for (short v : pcm) s.samples.push_back(static_cast<float>(v) / 32768.0f);
        s.trimSilence();
        s.normalize(0.9f);
        out.push_back({p.file, std::move(s)});
    }
    return {};
}

std::string writeVoices(Pack& pack, const std::vector<NamedSound>& voices) {
    for (const NamedSound& v : voices) {
        const auto bytes = encodeMp3(v.sound, 48);
        if (bytes.empty()) return "could not encode " + v.file;
        if (!pack.write(v.file, bytes)) return "could not write " + v.file;
    }
    return {};
}

namespace {

// --- Effects -------------------------------------------------------------------------------------

// Adds a decaying sine partial starting at `t0`.
void ping(Sound& s, double t0, double freq, double amp, double decay, double len,
          double glide = 0) {
    // Times are in seconds. A partial that runs past the end of the buffer is cut off there,
    // unlike note, which wraps round.
    const std::size_t start = static_cast<std::size_t>(t0 * s.rate);
    const std::size_t n = static_cast<std::size_t>(len * s.rate);
    double phase = 0;
    for (std::size_t i = 0; i < n && start + i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        // `glide` is the relative pitch change reached at the end of `len`: 1150 Hz with -0.35
        // slides down to 747.5 Hz. Phase is accumulated step by step because computing it as
        // frequency times time would bend a moving pitch wrongly.
        const double f = freq * (1.0 + glide * t / len);
        phase += kTau * f / s.rate;
        // A 4 ms ramp from zero avoids a click at the start. `decay` is the time in which the
        // level falls to about 37 percent, not the length.
        const double attack = std::min(1.0, t / 0.004);
        s.samples[start + i] +=
            static_cast<float>(amp * attack * std::exp(-t / decay) * std::sin(phase));
    }
}

// One-pole filters for noise colouring.
struct OnePole {
    double a = 0, y = 0;
    // Moves `y` a fraction `a` of the way towards each input, so a smaller `a` smooths more: with
    // 0.5, a constant input of 1 gives 0.5, then 0.75. The state carries over, so call it exactly
    // once per sample, in order, and use a separate filter for each independent sound.
    double low(double x) { return y += a * (x - y); }
};

Sound tap() {
    Sound s;
    s.resize(0.16);
    ping(s, 0, 1150, 0.8, 0.025, 0.16, -0.35);
    ping(s, 0, 2300, 0.3, 0.012, 0.08);
    Rng rng(11);
    // A 6 ms noise burst, fading linearly to nothing, gives the tap its hard edge. The index needs
    // no bounds check because the buffer is 0.16 s long.
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.006 * s.rate); ++i) {
        s.samples[i] += static_cast<float>(rng.real(-0.5, 0.5) *
                                           (1.0 - static_cast<double>(i) / (0.006 * s.rate)));
    }
    s.normalize(0.8f);
    return s;
}

Sound softPop() {
    Sound s;
    s.resize(0.22);
    ping(s, 0, 520, 0.9, 0.05, 0.22, -0.45);
    ping(s, 0, 780, 0.25, 0.03, 0.12, -0.3);
    s.normalize(0.75f);
    return s;
}

Sound coin() {
    Sound s;
    s.resize(0.65);
    // Two notes with three harmonics each, weakening as 1/h; the second enters at 85 ms, just
    // before the first stops at 90 ms, and rings much longer.
    for (double h : {1.0, 2.0, 3.0}) {
        ping(s, 0.0, 988 * h, 0.5 / h, 0.05, 0.09);
        ping(s, 0.085, 1319 * h, 0.6 / h, 0.22, 0.56);
    }
    s.normalize(0.8f);
    return s;
}

Sound glitter() {
    Sound s;
    s.resize(1.4);
    Rng rng(23);
    const double scale[] = {1318.5, 1568.0, 1760.0, 2093.0, 2349.3, 2637.0, 3136.0, 3520.0};
    for (int k = 0; k < 34; ++k) {
        // The exponent below 1 shifts starts slightly later: a draw of 0.5 lands at about 0.52 s
        // instead of 0.45 s. Starts stay within 0.9 s, so a 0.5 s sparkle fits the 1.4 s buffer.
        const double t = 0.9 * std::pow(rng.unit(), 0.8);
        const double f = scale[rng.range(0, 7)] * (rng.chance(0.3) ? 2.0 : 1.0);
        ping(s, t, f, rng.real(0.2, 0.5), rng.real(0.08, 0.2), 0.5);
    }
    // A soft rising sweep under the sparkles.
    ping(s, 0, 800, 0.25, 0.35, 0.9, 1.5);
    s.normalize(0.75f);
    return s;
}

Sound crowdCheering() {
    Sound s;
    s.resize(4.2);
    Rng rng(37);
    const double len = s.seconds();
    // The roar: coloured noise swelling in and out.
    OnePole lp{0.12}, hp{0.01};
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double env = std::min(1.0, t / 0.35) * std::min(1.0, (len - t) / 1.2);
        const double n = rng.real(-1, 1);
        // Both filters are low-pass; subtracting the slower one removes the deep rumble and leaves
        // a middle band.
        const double band = lp.low(n) - hp.low(n);
        s.samples[i] +=
            static_cast<float>(band * 0.9 * env * (0.8 + 0.2 * std::sin(kTau * 1.3 * t)));
    }
    // Voices: buzzy "yeah"s with vibrato, shaped by a vowel-like resonance.
    for (int v = 0; v < 46; ++v) {
        // The latest start is 2.8 s and the longest voice 1.1 s, so the shouts end by 3.9 s,
        // inside the 4.2 s buffer.
        const double t0 = rng.real(0.0, len - 1.4), dur = rng.real(0.4, 1.1);
        const double f0 = rng.chance(0.5) ? rng.real(170, 260) : rng.real(260, 420);
        const double amp = rng.real(0.05, 0.12);
        const std::size_t start = static_cast<std::size_t>(t0 * s.rate);
        double phase = 0;
        OnePole formant{0.18};
        for (std::size_t i = 0;
             i < static_cast<std::size_t>(dur * s.rate) && start + i < s.samples.size(); ++i) {
            const double t = static_cast<double>(i) / s.rate;
            const double f = f0 * (1.0 + 0.15 * t / dur) * (1.0 + 0.02 * std::sin(kTau * 5.5 * t));
            // Phase counts whole cycles here, not radians as in ping, so its fractional part gives
            // the sawtooth directly: 0.25 becomes -0.5.
            phase += f / s.rate;
            const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
            // Half a sine wave, zero at both ends, so a voice neither starts nor stops with a
            // click.
            const double env = std::sin(M_PI * t / dur);
            s.samples[start + i] += static_cast<float>(formant.low(saw) * amp * env * 3.0);
        }
    }
    // Clapping hands.
    for (int c = 0; c < 70; ++c) {
        const double t0 = rng.real(0.1, len - 0.5);
        const std::size_t start = static_cast<std::size_t>(t0 * s.rate);
        OnePole clapLp{0.5};
        for (std::size_t i = 0;
             i < static_cast<std::size_t>(0.03 * s.rate) && start + i < s.samples.size(); ++i) {
            const double t = static_cast<double>(i) / s.rate;
            const double n = rng.real(-1, 1);
            // Subtracting the low-passed noise keeps the sharp high part, and the 8 ms decay makes
            // it a clap.
            s.samples[start + i] +=
                static_cast<float>((n - clapLp.low(n)) * 0.35 * std::exp(-t / 0.008));
        }
    }
    s.normalize(0.85f);
    return s;
}

Sound playChime() {
    Sound s;
    s.resize(0.8);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i) {
        // Notes enter 70 ms apart, and each is shortened by its delay so that they all end
        // together at 0.8 s.
        ping(s, i * 0.07, notes[i], 0.5, 0.25, 0.8 - i * 0.07);
        ping(s, i * 0.07, notes[i] * 2, 0.15, 0.12, 0.5);
    }
    s.normalize(0.8f);
    return s;
}

}  // namespace

std::vector<NamedSound> effectSounds() {
    std::vector<NamedSound> out;
    out.push_back({"Tap.mp3", tap()});
    out.push_back({"tap_sound.mp3", softPop()});
    out.push_back({"Coin.mp3", coin()});
    out.push_back({"spa_glitter.mp3", glitter()});
    out.push_back({"DailyChallenge_CrowdCheering.mp3", crowdCheering()});
    out.push_back({"PLay_button.wav", playChime()});
    return out;
}

std::string makeSounds(Pack& pack) {
    for (const NamedSound& n : effectSounds()) {
        // The size test comes first because size() - 4 would wrap round for shorter names. The
        // match is case-sensitive, and names without the ending are encoded as MP3.
        const bool wav = n.file.size() > 4 && n.file.compare(n.file.size() - 4, 4, ".wav") == 0;
        const auto bytes = wav ? encodeWav(n.sound) : encodeMp3(n.sound, 96);
        if (bytes.empty()) return "could not encode " + n.file;
        if (!pack.write(n.file, bytes)) return "could not write " + n.file;
    }
    return {};
}

namespace {

// --- Music ---------------------------------------------------------------------------------------

// A plucked, mellow note (a few decaying harmonics); wraps past the end so the tune loops.
void note(std::vector<float>& buf, int rate, double t0, double freq, double amp, double len,
          double bright) {
    const std::size_t start = static_cast<std::size_t>(t0 * rate);
    const std::size_t n = static_cast<std::size_t>(len * rate);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The decay scales with the note's length, leaving about 6 percent of the level at the
        // end, so the cut-off is barely heard.
        const double env = std::min(1.0, t / 0.01) * std::exp(-t / (len * 0.35));
        double v = std::sin(kTau * freq * t) + bright * 0.5 * std::sin(kTau * 2 * freq * t) +
                   bright * 0.25 * std::sin(kTau * 3 * freq * t);
        buf[(start + i) % buf.size()] += static_cast<float>(amp * env * v);
    }
}

// Note 69 is 440 Hz and 12 steps double the frequency, so 72 gives about 523.25 Hz.
double midi(int m) { return 440.0 * std::pow(2.0, (m - 69) / 12.0); }

}  // namespace

Sound backgroundTune() {
    Sound s;
    s.rate = 44100;
    const double beat = 60.0 / 100.0;  // 100 beats a minute
    const int bars = 16;
    s.resize(bars * 4 * beat);  // 38.4 s
    Rng rng(53);
    // C - Am - F - G, then C - Em - F - G; roots as MIDI notes.
    const int roots[8] = {48, 45, 41, 43, 48, 40, 41, 43};
    const bool minor[8] = {false, true, false, false, false, true, false, false};
    const int pentatonic[] = {72, 74, 76, 79, 81, 84, 86, 88};
    int melodyIndex = 2;
    for (int bar = 0; bar < bars; ++bar) {
        const int root = roots[bar % 8];
        const int third = root + (minor[bar % 8] ? 3 : 4);
        const double t0 = bar * 4 * beat;
        // Bass on beats 1 and 3, a broken chord on every half beat.
        note(s.samples, s.rate, t0, midi(root - 12), 0.32, beat * 1.8, 0.4);
        // root - 5 is the chord's fifth, an octave down: for C (48) the bass plays 36, then 43.
        note(s.samples, s.rate, t0 + 2 * beat, midi(root - 5), 0.26, beat * 1.8, 0.4);
        // Runs root, third, fifth, third, twice per bar. C (48, third 52) gives 60, 64, 67, 64.
        const int chord[4] = {root + 12, third + 12, root + 19, third + 12};
        for (int h = 0; h < 8; ++h)
            note(s.samples, s.rate, t0 + h * beat / 2, midi(chord[h % 4]), 0.10, beat * 1.2, 0.2);
        // A wandering pentatonic tune, resting now and then; the last bar lands home.
        for (int b = 0; b < 4; ++b) {
            // The last beat of every fourth bar stays silent as a breath between phrases.
            if (bar % 4 == 3 && b == 3) continue;
            if (rng.chance(0.2)) continue;
            // Steps at most two places along the scale, and the clamp keeps the index inside the
            // eight-note table. It persists across bars and rests, so the tune continues from
            // where it left off.
            melodyIndex = std::clamp(melodyIndex + rng.range(-2, 2), 0, 7);
            if (bar == bars - 1 && b >= 2) melodyIndex = b == 2 ? 2 : 0;
            const double dur = rng.chance(0.3) ? beat * 0.5 : beat;
            note(s.samples, s.rate, t0 + b * beat, midi(pentatonic[melodyIndex]), 0.20, beat * 1.6,
                 0.6);
            if (dur < beat) {
                // The quick second note is a neighbour of the main one and does not move
                // melodyIndex. At either end of the scale the clamp may repeat the same note.
                const int next = std::clamp(melodyIndex + (rng.chance(0.5) ? 1 : -1), 0, 7);
                note(s.samples, s.rate, t0 + b * beat + dur, midi(pentatonic[next]), 0.16,
                     beat * 1.2, 0.6);
            }
        }
        // A light shaker on the off beats.
        for (int h = 0; h < 8; ++h) {
            const std::size_t start =
                static_cast<std::size_t>((t0 + h * beat / 2 + beat / 4) * s.rate);
            // This noise draws from the same generator as the melody, so changing the shaker's
            // length or count also changes the tune from the second bar on.
            for (std::size_t i = 0; i < static_cast<std::size_t>(0.04 * s.rate); ++i) {
                const double t = static_cast<double>(i) / s.rate;
                s.samples[(start + i) % s.samples.size()] +=
                    static_cast<float>(rng.real(-1, 1) * 0.04 * std::exp(-t / 0.012));
            }
        }
    }
    s.normalize(0.7f);
    return s;
}

std::string makeMusic(Pack& pack) {
    const auto bytes = encodeMp3(backgroundTune(), 96);
    if (bytes.empty()) return "could not encode Glimmet_World_BG.mp3";
    if (!pack.write("Glimmet_World_BG.mp3", bytes)) return "could not write Glimmet_World_BG.mp3";
    return {};
}

}  // namespace assets

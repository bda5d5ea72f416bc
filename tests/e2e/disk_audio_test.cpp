// What a player hears, end to end: the real program in its window (SDL's dummy video driver) with
// SDL's disk audio driver, which writes the mixer's real output to a file. The music at 0.3 from
// launch and paused in the background, an effect at full volume on a tap, silence with both
// switches off. The expected sounds are decoded here through SDL_mixer at the device's format.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "run_program.h"

namespace {

constexpr int kRate = 44100;       // the game's mixer: 44.1 kHz, 16-bit, stereo
constexpr std::size_t kFrame = 2;  // samples per frame

using Samples = std::vector<std::int16_t>;

std::size_t at(double seconds) { return static_cast<std::size_t>(seconds * kRate) * kFrame; }

double rms(const Samples& s, std::size_t from, std::size_t to) {
    to = std::min(to, s.size());
    if (from >= to) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Sums over `n` samples of `out` from `at` and `ref` from `refAt`, as far as both go: out x ref,
// ref x ref and out x out.
struct Products {
    double cross = 0, self = 0, heard = 0;
};
Products products(const Samples& out, std::size_t at, const Samples& ref, std::size_t refAt,
                  std::size_t n) {
    Products p;
    for (std::size_t i = 0; i < n && at + i < out.size() && refAt + i < ref.size(); ++i) {
        p.cross += static_cast<double>(out[at + i]) * ref[refAt + i];
        p.self += static_cast<double>(ref[refAt + i]) * ref[refAt + i];
        p.heard += static_cast<double>(out[at + i]) * out[at + i];
    }
    return p;
}

// Least-squares gain of `out` from `at` against `ref` from `refAt` over `n` samples: 1 when the
// output is the reference itself, 0.3 when it is the reference at 0.3.
double gain(const Samples& out, std::size_t at, const Samples& ref, std::size_t refAt,
            std::size_t n) {
    const Products p = products(out, at, ref, refAt, n);
    return p.self > 0 ? p.cross / p.self : 0.0;
}

// Normalised correlation of `out` from `at` with `ref` from `refAt` over `n` samples: 1 when one is
// the other at any volume.
double likeness(const Samples& out, std::size_t at, const Samples& ref, std::size_t refAt,
                std::size_t n) {
    const Products p = products(out, at, ref, refAt, n);
    return p.self > 0 && p.heard > 0 ? p.cross / std::sqrt(p.self * p.heard) : -1.0;
}

// Where in `ref` the output from `at` best lines up, searched within `reach` frames of `refAt`:
// small values fall silent at a low volume, so the first sound heard can lag the first one
// written.
std::size_t lineUp(const Samples& out, std::size_t outAt, const Samples& ref, std::size_t refAt,
                   std::size_t reach) {
    const std::size_t n = at(0.25);
    double best = -1;
    std::size_t bestAt = refAt;
    const std::size_t from = refAt > reach * kFrame ? refAt - reach * kFrame : 0;
    for (std::size_t r = from; r <= refAt + reach * kFrame; r += kFrame) {
        const Products p = products(out, outAt, ref, r, n);
        const double score = p.self > 0 ? p.cross / std::sqrt(p.self) : -1;
        if (score > best) {
            best = score;
            bestAt = r;
        }
    }
    return bestAt;
}

// First sample at or after `from` that is not silent, or size() when there is none.
std::size_t onset(const Samples& s, std::size_t from = 0) {
    for (std::size_t i = from; i < s.size(); ++i)
        if (s[i] != 0) return i - i % kFrame;
    return s.size();
}

// Where `ref` from `refAt` (n samples) sounds in `out` after `from`: of the sounds that begin
// after a pause, the one most like it. A loaded machine may run the game late against the
// device's real-time clock, so a sound's place in the output is found, not assumed.
std::size_t findSound(const Samples& out, std::size_t from, const Samples& ref, std::size_t refAt,
                      std::size_t n) {
    const std::size_t pause = at(0.05);
    double best = -1;
    std::size_t bestAt = out.size();
    std::size_t quiet = pause;
    for (std::size_t i = from; i < out.size(); i += kFrame) {
        const bool silent = out[i] == 0 && out[i + 1] == 0;
        if (!silent && quiet >= pause) {
            const double score = likeness(out, i, ref, refAt, n);
            if (score > best) {
                best = score;
                bestAt = i;
            }
        }
        quiet = silent ? quiet + kFrame : 0;
    }
    return bestAt;
}

// The longest run of exact silence after `from`: its start and length in samples.
std::pair<std::size_t, std::size_t> longestSilence(const Samples& s, std::size_t from) {
    std::size_t best = 0, bestAt = from, run = 0;
    for (std::size_t i = from; i < s.size(); ++i) {
        run = s[i] == 0 ? run + 1 : 0;
        if (run > best) {
            best = run;
            bestAt = i + 1 - run;
        }
    }
    return {bestAt, best};
}

class DiskAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pack_ = e2e::assetPack();
        if (pack_.empty()) return;
        // The reference sounds, decoded as the game's mixer decodes them.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
        auto load = [](const char* name, Samples& into) {
            Mix_Chunk* c = Mix_LoadWAV((pack_ + "/" + name).c_str());
            ASSERT_NE(c, nullptr) << name << ": " << Mix_GetError();
            const auto* p = reinterpret_cast<const std::int16_t*>(c->abuf);
            into.assign(p, p + c->alen / sizeof(std::int16_t));
            Mix_FreeChunk(c);
        };
        load("Glimmet_World_BG.mp3", tune_);
        load("PLay_button.wav", play_);
        load("tap_sound.mp3", tap_);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void SetUp() override {
        if (pack_.empty()) GTEST_SKIP() << "no asset pack in " << VELMORA_ASSET_DIR;
    }

    // Runs the window on `script`; with `record`, returns what the audio device was given.
    Samples run(const std::string& name, const std::string& script) {
        const std::string file = dir_.write(name + ".txt", script);
        const std::string raw = dir_.path() + "/" + name + ".raw";
        const e2e::ProgramResult r = e2e::runVelmora(
            {"--assets", pack_, "--data-dir", dir_.path(), "--now", "1800000000", "--window",
             "540x960", "--window-script", file},
            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw},
            dir_.path());
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        std::ifstream in(raw, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        Samples s(bytes.size() / sizeof(std::int16_t));
        std::memcpy(s.data(), bytes.data(), s.size() * sizeof(std::int16_t));
        return s;
    }
    // A player's later launch (no first-visit popup over the menu) with the two switches set.
    void secondLaunchWith(bool music, bool effects) {
        auto store = eng::KeyValueStore::open(dir_.path() + "/store.sqlite");
        ASSERT_NE(store, nullptr);
        store->setInt("temp", 1);
        store->setBool("IS_DailyReward_FirstOpen", true);
        store->setInt("Wrong_Spot_Time", 5);
        store->setBool("IS_BackGround_Sound", music);
        store->setBool("IS_VFX_Sound", effects);
        store->flush();
    }

    // Play sounds its effect, and the theme screen it opens its tap in the same frame: added and
    // clipped, the tap `rounds` mixing rounds (of the game's 1024 frames) after the effect. Both
    // usually start in the same round, but the audio thread may mix one between the two calls.
    static Samples playThenTap(std::size_t rounds) {
        const std::size_t lag = rounds * 1024 * kFrame;
        Samples out = play_;
        out.resize(std::max(out.size(), lag + tap_.size()), 0);
        for (std::size_t i = 0; i < tap_.size(); ++i)
            out[lag + i] =
                static_cast<std::int16_t>(std::clamp(out[lag + i] + tap_[i], -32768, 32767));
        return out;
    }

    static inline std::string pack_;
    static inline Samples tune_, play_, tap_;
    e2e::TempDir dir_;
};

TEST_F(DiskAudio, MusicAtThreeTenthsFromLaunchAndPausedInTheBackground) {
    secondLaunchWith(true, false);
    const Samples out = run("music", "wait 3\nbackground\nwait 1.5\nforeground\nwait 1.5\n");
    ASSERT_GT(out.size(), at(4.0));
    const std::size_t start = onset(out);
    EXPECT_LT(start, at(1.0)) << "the music starts with the game";
    // The tune from its start, sample for sample, at 0.3 of its level (the mixer's 38 of 128).
    const std::size_t ref = lineUp(out, start, tune_, onset(tune_), 4096);
    EXPECT_NEAR(gain(out, start + at(0.1), tune_, ref + at(0.1), at(1.4)), 38.0 / 128.0, 0.01)
        << "lined up " << (static_cast<double>(ref) - onset(tune_)) / kFrame << " frames on";
    // The trip to the background is one stretch of silence, and the music comes back after it.
    // The script's waits count game frames, which a busy machine draws late, so the 1.5 s can
    // last longer against the device's clock.
    const auto [quietAt, quiet] = longestSilence(out, start);
    EXPECT_GT(quiet, at(1.2)) << "paused for the 1.5 s in the background";
    EXPECT_LT(quiet, at(4.0));
    EXPECT_GT(rms(out, quietAt + quiet, quietAt + quiet + at(0.5)), 100.0) << "resumed";
}

TEST_F(DiskAudio, PlayTapSoundsAtFullVolumeWithTheMusicSwitchedOff) {
    secondLaunchWith(false, true);
    const Samples out = run("effect", "wait 4\ntap 394 401\nwait 2\n");
    // The music plays at volume 0; the settings column's unfolding sounds at 2 s; then the tap:
    // Play's effect and the theme screen's tap sound, sample for sample at full volume.
    EXPECT_EQ(rms(out, 0, at(1.8)), 0.0) << "no music";
    const Samples together = playThenTap(0);
    const std::size_t from = onset(together);
    const std::size_t start = findSound(out, at(1.8), together, from, together.size() - from);
    ASSERT_LT(start, out.size()) << "the tap was not heard";
    // Of the few rounds the tap may trail the effect by, the one whose shape matches best.
    Samples heard;
    double best = -2;
    std::size_t lag = 0;
    for (std::size_t rounds = 0; rounds <= 4; ++rounds) {
        Samples ref = playThenTap(rounds);
        const double score = likeness(out, start, ref, from, ref.size() - from);
        if (score > best) {
            best = score;
            lag = rounds;
            heard = std::move(ref);
        }
    }
    const std::size_t n = heard.size() - from;
    EXPECT_NEAR(gain(out, start, heard, from, n), 1.0, 0.01)
        << "the effects as decoded, the tap " << lag << " rounds after Play's";
    EXPECT_NEAR(rms(out, start, start + n) / rms(heard, from, from + n), 1.0, 0.01);
}

TEST_F(DiskAudio, BothSwitchesOffIsSilenceThroughTapsAndScreens) {
    secondLaunchWith(false, false);
    // Play, then a theme tab on the theme screen.
    const Samples out = run("silent", "wait 4\ntap 394 401\nwait 2.5\ntap 400 1116\nwait 1\n");
    ASSERT_GT(out.size(), at(5.0));
    EXPECT_EQ(onset(out), out.size())
        << "a sound at " << static_cast<double>(onset(out) / kFrame) / kRate << " s";
}

}  // namespace

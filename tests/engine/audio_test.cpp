// Audio: the recording engine's state and the volumes stamped on each call; the SDL2_mixer engine
// on SDL's dummy driver (plays, missing and broken files are silent and warned once, no device is
// not a failure, the effect cache stays bounded).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#if VELMORA_HAVE_MP3_ENCODER
#include "audio.h"  // the asset generator's mp3 encoder
#endif
#include "engine/assets/asset_paths.h"
#include "engine/backend/headless/recording_audio.h"
#include "engine/backend/sdl/sdl_mixer_audio.h"
#include "engine/base/log.h"

namespace fs = std::filesystem;
using eng::RecordingAudio;

namespace {

// --- RecordingAudio -----------------------------------------------------------------------------

TEST(RecordingAudioTest, EachPlayCarriesTheVolumesInForceAtThatMoment) {
    RecordingAudio audio;
    audio.setBackgroundMusicVolume(0.3f);
    audio.playBackgroundMusic("Velmora_BG.mp3", true);
    audio.setEffectsVolume(0.0f);
    audio.playEffect("Tap.mp3");
    audio.setEffectsVolume(1.0f);
    audio.playEffect("Win.mp3");
    // The last argument is the effect's own gain. At 0 it silences this one play even though the
    // effects volume is 1, so the play is recorded but doesn't count as audible.
    audio.playEffect("Muted.mp3", false, 1.0f, 0.0f, 0.0f);
    audio.setEffectsVolume(2.0f);  // clamped

    // Silent plays are still listed in call order. The audible list drops Tap.mp3, played at
    // effects volume 0, and Muted.mp3, played at gain 0.
    EXPECT_EQ(audio.effectsPlayed(), (std::vector<std::string>{"Tap.mp3", "Win.mp3", "Muted.mp3"}));
    EXPECT_EQ(audio.audibleEffects(), (std::vector<std::string>{"Win.mp3"}));
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);

    const auto events = audio.events();
    // Volume setters are recorded as well as plays, so the eight calls above give eight events:
    // the music is at index 1, Tap.mp3 at 3 and Win.mp3 at 5.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[1].kind, RecordingAudio::Event::PlayMusic);
    EXPECT_EQ(events[1].file, "Velmora_BG.mp3");
    EXPECT_TRUE(events[1].loop);
    EXPECT_FLOAT_EQ(events[1].musicVolume, 0.3f);
    EXPECT_EQ(events[3].kind, RecordingAudio::Event::PlayEffect);
    // Tap.mp3's event keeps the 0 it was played at, although the volume was raised to 1 and then
    // set again before the events were read.
    EXPECT_FLOAT_EQ(events[3].effectsVolume, 0.0f);
    EXPECT_FLOAT_EQ(events[5].effectsVolume, 1.0f);
    // Win.mp3 was played by name alone, so its event shows the defaults: pitch 1, pan 0 in the
    // centre, gain 1.
    EXPECT_FLOAT_EQ(events[5].pitch, 1.0f);
    EXPECT_FLOAT_EQ(events[5].pan, 0.0f);
    EXPECT_FLOAT_EQ(events[5].gain, 1.0f);

    audio.clear();
    EXPECT_TRUE(audio.events().empty());
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());  // state survives clear()
}

// The playing state after a sequence of music calls; shared by both engines.
struct MusicCase {
    const char* name;
    // Applied from left to right by runMusic, which ignores a letter it doesn't know.
    std::vector<char> calls;  // p = play, z = pause, r = resume, s = stop
    // What isBackgroundMusicPlaying() must return after the last call; paused music counts as not
    // playing.
    bool playing;
};

// The rules the table fixes: a stop forgets the music, so a later resume starts nothing; a new
// play ends a pause; pauses don't add up, so one resume undoes two. The table is built on the
// first call and lives until the program ends, so the returned reference stays valid.
const std::vector<MusicCase>& musicCases() {
    static const std::vector<MusicCase> cases = {
        {"nothing", {}, false},
        {"play", {'p'}, true},
        {"pause", {'p', 'z'}, false},
        {"pause resume", {'p', 'z', 'r'}, true},
        {"stop", {'p', 's'}, false},
        {"resume after stop", {'p', 's', 'r'}, false},
        {"pause before play", {'z', 'r'}, false},
        {"play while paused", {'p', 'z', 'p'}, true},
        {"pause twice resume once", {'p', 'z', 'z', 'r'}, true},
    };
    return cases;
}

// Works through the base class so that one table checks both engines. The music is looped so that
// it can't run out in the middle of a case and change the answer.
void runMusic(eng::AudioEngine& audio, const MusicCase& c, const std::string& file) {
    for (char call : c.calls) {
        if (call == 'p') audio.playBackgroundMusic(file, true);
        if (call == 'z') audio.pauseBackgroundMusic();
        if (call == 'r') audio.resumeBackgroundMusic();
        if (call == 's') audio.stopBackgroundMusic();
    }
}

TEST(RecordingAudioTest, MusicStateFollowsPlayPauseResumeStop) {
    for (const MusicCase& c : musicCases()) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case, so no music or pause is carried over from the one before.
        RecordingAudio audio;
        runMusic(audio, c, "Velmora_BG.mp3");
        EXPECT_EQ(audio.isBackgroundMusicPlaying(), c.playing);
    }
}

// --- SdlMixerAudio
// --------------------------------------------------------------------------------

// A mono 16-bit WAV of a sine tone.
void writeWav(const std::string& path, double seconds, int rate = 22050) {
    // Two bytes a sample: 2.0 seconds at 22050 gives 44100 samples and 88200 bytes of data.
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the value's bytes as they lie in memory. WAV fields are little-endian, so
    // this relies on a little-endian host.
    auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 bytes of headers plus the data, 88236 for
    // the two-second tone.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    // The format chunk's body is 16 bytes: PCM, one channel, the sample rate, bytes per second,
    // bytes per frame and bits per sample. The last three must agree with each other: rate * 2, 2
    // and 16.
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    // The sine goes through a signed 16-bit value first, because converting a negative
    // floating-point number straight to an unsigned type is undefined. A peak of 8000 stays well
    // inside the 16-bit range.
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(8000 * std::sin(i * 440.0 * 2 * M_PI / rate))));
}

// Gives each test a directory of its own with a playable tone and two files that carry an audio
// extension but no audio, and makes it the only asset search path. Tests create their engine
// themselves, after the dummy driver has been chosen here.
class SdlMixerAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velmora-audio-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        writeWav(dir_ + "/tone.wav", 2.0);
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // disk before a test opens it.
        std::ofstream(dir_ + "/broken.mp3", std::ios::binary) << "ID3 this is not audio at all";
        std::ofstream(dir_ + "/broken.wav", std::ios::binary) << "RIFF nonsense";
        eng::setAssetSearchPaths({dir_});
        // Which warnings were already given is remembered outside the engine. Without the reset, a
        // warning from an earlier test could keep an expected one from appearing.
        eng::resetWarnOnce();
    }
    // The asset source and search paths are global, so they are put back before the directory they
    // point to is deleted.
    void TearDown() override {
        eng::setAssetSource(nullptr);
        eng::setAssetSearchPaths({});
        // With an error code, remove_all reports a failed clean-up here instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_;
};

TEST_F(SdlMixerAudioTest, PlaysEffectsAndMusicOnTheDummyDevice) {
    auto audio = eng::SdlMixerAudio::create();
    ASSERT_TRUE(audio->hasDevice());
    audio->playEffect("tone.wav");
    // Panned fully left at half gain while the first play still sounds: the tone lasts two
    // seconds. Two plays of one file count as two playing effects but share one cache entry.
    audio->playEffect("tone.wav", false, 1.0f, -1.0f, 0.5f);
    EXPECT_EQ(audio->playingEffects(), 2);
    EXPECT_EQ(audio->cachedEffects(), 1u);
    audio->setEffectsVolume(0.0f);
    EXPECT_FLOAT_EQ(audio->effectsVolume(), 0.0f);
    audio->stopAllEffects();
    EXPECT_EQ(audio->playingEffects(), 0);

    audio->setBackgroundMusicVolume(0.3f);
    audio->playBackgroundMusic("tone.wav", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(audio->backgroundMusicVolume(), 0.3f);
    for (const MusicCase& c : musicCases()) {
        SCOPED_TRACE(c.name);
        // One engine serves all the cases here, so each has to start from stopped music; otherwise
        // "nothing" would find the previous music still playing.
        audio->stopBackgroundMusic();
        runMusic(*audio, c, "tone.wav");
        EXPECT_EQ(audio->isBackgroundMusicPlaying(), c.playing);
    }
}

TEST_F(SdlMixerAudioTest, PlaysMp3MusicAndEffects) {
    // The mp3 comes from LAME's library, the encoder the asset pack is made with.
#if !VELMORA_HAVE_MP3_ENCODER
    GTEST_SKIP() << "built without LAME (libmp3lame-dev): no mp3 to play";
#else
    assets::Sound tone;
    tone.resize(1.0);
    for (std::size_t i = 0; i < tone.samples.size(); ++i)
        tone.samples[i] =
            0.25f *
            static_cast<float>(std::sin(static_cast<double>(i) * 440.0 * 2 * M_PI / tone.rate));
    const std::vector<unsigned char> bytes = assets::encodeMp3(tone, 96);
    ASSERT_FALSE(bytes.empty()) << "LAME could not encode the tone";
    std::ofstream(dir_ + "/tone.mp3", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto audio = eng::SdlMixerAudio::create();
    ASSERT_TRUE(audio->hasDevice());
    // The empty error output is what shows that the mp3 music was decoded:
    // isBackgroundMusicPlaying() also stays true for music that can't be played.
    testing::internal::CaptureStderr();
    audio->playBackgroundMusic("tone.mp3", true);
    audio->playEffect("tone.mp3");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->playingEffects(), 1);
#endif
}

// Sounds are streamed from the asset source: the SDL stream a phone reads its APK through plays
// as the files do, music kept open while it plays and let go with it.
TEST_F(SdlMixerAudioTest, PlaysThroughSdlStreamsAsThroughFiles) {
    for (bool streams : {false, true}) {
        SCOPED_TRACE(streams ? "SDL streams" : "files");
        // The second pass reads the same directory through the SDL source, so both passes must
        // give the same results.
        if (streams) eng::setAssetSource(std::make_unique<eng::RwopsAssetSource>(dir_));
        auto audio = eng::SdlMixerAudio::create();
        ASSERT_TRUE(audio->hasDevice());
        testing::internal::CaptureStderr();
        audio->playBackgroundMusic("tone.wav", true);
        audio->playEffect("tone.wav");
        SDL_Delay(50);  // the mixer reads the music's stream on its own thread meanwhile
        EXPECT_TRUE(audio->isBackgroundMusicPlaying());
        EXPECT_EQ(audio->playingEffects(), 1);
        audio->playBackgroundMusic("tone.wav", false);  // the first stream closed, a new one
        EXPECT_TRUE(audio->isBackgroundMusicPlaying());
        audio->playEffect("missing.wav");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("cannot find the sound \"missing.wav\""), std::string::npos) << err;
        // The missing file may only be reported as not found. A decode warning would mean that the
        // tone itself failed to load, which the playing state of the music wouldn't reveal.
        EXPECT_EQ(err.find("decode"), std::string::npos) << err;
        // The engine goes first, while the source its music is streamed from still exists. The
        // warnings are then reset so that the next pass reports missing.wav again.
        audio.reset();
        eng::setAssetSource(nullptr);
        eng::resetWarnOnce();
    }
}

TEST_F(SdlMixerAudioTest, AMusicPlayedOnceEndsByItself) {
    writeWav(dir_ + "/short.wav", 0.05);
    auto audio = eng::SdlMixerAudio::create();
    audio->playBackgroundMusic("short.wav", false);
    // Polls every 10 ms and leaves as soon as the music ends, giving up after about 5 seconds. The
    // file holds only 0.05 seconds, so a slow machine has ample time.
    for (int i = 0; i < 500 && audio->isBackgroundMusicPlaying(); ++i) SDL_Delay(10);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(SdlMixerAudioTest, MissingAndBrokenFilesAreSilentAndWarnedOncePerFile) {
    auto audio = eng::SdlMixerAudio::create();
    ASSERT_TRUE(audio->hasDevice());
    testing::internal::CaptureStderr();
    // Three rounds of four failing calls make twelve failures, which must leave just four
    // warnings, one for each file.
    for (int i = 0; i < 3; ++i) {
        audio->playEffect("missing.mp3");
        audio->playEffect("broken.wav");
        audio->playBackgroundMusic("broken.mp3", true);
        audio->playBackgroundMusic("no_music.mp3", true);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(audio->playingEffects(), 0);
    // A sound that fails to load takes no place in the cache.
    EXPECT_EQ(audio->cachedEffects(), 0u);
    for (const char* expected :
         {"velmora: audio: cannot find the sound \"missing.mp3\"",
          "velmora: audio: cannot decode the sound", "velmora: audio: cannot decode the music",
          "velmora: audio: cannot find the music \"no_music.mp3\""}) {
        const auto first = err.find(expected);
        EXPECT_NE(first, std::string::npos) << expected << "\n" << err;
        // The search resumes one character after the first hit, so any hit is a second warning for
        // the same file.
        EXPECT_EQ(err.find(expected, first + 1), std::string::npos) << "twice: " << expected;
    }
    // The game's view of the music does not depend on the file being playable.
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
}

TEST_F(SdlMixerAudioTest, TheEffectCacheStaysBounded) {
    auto audio = eng::SdlMixerAudio::create();
    ASSERT_TRUE(audio->hasDevice());
    // Eight more files than the cache holds, each under its own name, so that entries must be
    // evicted.
    const int files = static_cast<int>(eng::SdlMixerAudio::kChunkCacheSize) + 8;
    for (int i = 0; i < files; ++i) {
        const std::string name = "fx" + std::to_string(i) + ".wav";
        writeWav(dir_ + "/" + name, 1.0);
        audio->playEffect(name);
    }
    EXPECT_EQ(audio->cachedEffects(), eng::SdlMixerAudio::kChunkCacheSize);
    // An evicted effect loads again.
    audio->stopAllEffects();
    audio->playEffect("fx0.wav");
    // All effects were stopped before this play, so the count of 1 can only come from fx0.wav
    // being loaded again.
    EXPECT_EQ(audio->playingEffects(), 1);
}

TEST_F(SdlMixerAudioTest, NoAudioDeviceIsSilenceNotAFailure) {
    // Every engine here quits the audio it started; one left running would hide the case.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL audio is still running from another test";
    ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    testing::internal::CaptureStderr();
    // The engine has to be created while the unknown driver is set; the variable goes back to the
    // dummy driver straight afterwards.
    auto audio = eng::SdlMixerAudio::create();
    const std::string err = testing::internal::GetCapturedStderr();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(audio->hasDevice());
    EXPECT_NE(err.find("velmora: audio: no audio device"), std::string::npos) << err;

    audio->setBackgroundMusicVolume(0.3f);
    audio->playBackgroundMusic("tone.wav", true);
    audio->playEffect("tone.wav");
    audio->setEffectsVolume(0.0f);
    audio->stopAllEffects();
    // Volumes and the music state are kept by the engine itself, so they follow the calls even
    // without a device, while no effect counts as playing.
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(audio->backgroundMusicVolume(), 0.3f);
    EXPECT_EQ(audio->playingEffects(), 0);
}

}  // namespace

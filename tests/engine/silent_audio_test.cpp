// The silent audio engine, the default where no device is wanted, answers as a device would:
// the game asks whether its music plays (the settings resume it when not), so its answers must
// match the recording engine the tests check the game against.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/backend/headless/recording_audio.h"
#include "engine/backend/headless/silent_audio.h"

namespace {

using Step = std::function<void(eng::AudioEngine&)>;

TEST(SilentAudioTest, MusicStateAndVolumesMatchTheRecordingEngine) {
    const Step play = [](eng::AudioEngine& a) { a.playBackgroundMusic("m.mp3", true); };
    const Step pause = [](eng::AudioEngine& a) { a.pauseBackgroundMusic(); };
    const Step resume = [](eng::AudioEngine& a) { a.resumeBackgroundMusic(); };
    const Step stop = [](eng::AudioEngine& a) { a.stopBackgroundMusic(); };
    const Step loud = [](eng::AudioEngine& a) {
        a.setBackgroundMusicVolume(7.0f);
        a.setEffectsVolume(-1.0f);
    };
    const Step effect = [](eng::AudioEngine& a) { a.playEffect("e.mp3"); };
    // Pausing before any music, resuming a stopped one, clamped volumes.
    const std::vector<std::vector<Step>> cases = {
        {pause, resume},      {play, pause},         {play, pause, resume},
        {play, stop, resume}, {pause, play},         {play, pause, stop, pause},
        {loud, effect, play}, {play, effect, pause},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        eng::SilentAudio silent;
        eng::RecordingAudio recording;
        for (const Step& step : cases[c]) {
            step(silent);
            step(recording);
            EXPECT_EQ(silent.isBackgroundMusicPlaying(), recording.isBackgroundMusicPlaying());
            EXPECT_EQ(silent.backgroundMusicVolume(), recording.backgroundMusicVolume());
            EXPECT_EQ(silent.effectsVolume(), recording.effectsVolume());
        }
    }
}

}  // namespace

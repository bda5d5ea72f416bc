// The audio engine where no sound device is wanted (headless scripts, tools, a build without
// one): it plays nothing but keeps the music's state and the volumes as a device would, so a
// game that asks whether its music plays gets the answer it would get with sound.
#pragma once

#include <mutex>
#include <string>

#include "engine/audio/audio_engine.h"

namespace eng {

class SilentAudio : public AudioEngine {
public:
    void playBackgroundMusic(const std::string& file, bool loop) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void stopBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float volume) override;
    float backgroundMusicVolume() const override;
    void playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                    float pan = 0.0f, float gain = 1.0f) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override;

private:
    mutable std::mutex mutex_;
    bool musicStarted_ = false;
    bool musicPaused_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
};

}  // namespace eng

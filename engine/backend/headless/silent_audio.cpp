/*
 * Two flags and two volumes behind one mutex stand in for a device. Music plays while it is
 * started and not paused, so a new play also ends a pause. Effects leave no trace; only their
 * volume is kept.
 */
#include "engine/backend/headless/silent_audio.h"

#include <algorithm>

namespace eng {

void SilentAudio::playBackgroundMusic(const std::string&, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    musicStarted_ = true;
    musicPaused_ = false;
}

void SilentAudio::pauseBackgroundMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Paused is set only on started music, so the paused flag never stands without the started
    // one.
    if (musicStarted_) musicPaused_ = true;
}

void SilentAudio::resumeBackgroundMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    // After a stop this changes nothing: the started flag is down, so the music stays off.
    musicPaused_ = false;
}

void SilentAudio::stopBackgroundMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    musicStarted_ = false;
    musicPaused_ = false;
}

bool SilentAudio::isBackgroundMusicPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return musicStarted_ && !musicPaused_;
}

void SilentAudio::setBackgroundMusicVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Out-of-range values are stored clamped: 1.7 reads back as 1, -0.2 as 0.
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

float SilentAudio::backgroundMusicVolume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return musicVolume_;
}

void SilentAudio::playEffect(const std::string&, bool, float, float, float) {}

void SilentAudio::stopAllEffects() {}

void SilentAudio::setEffectsVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

float SilentAudio::effectsVolume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return effectsVolume_;
}

}  // namespace eng

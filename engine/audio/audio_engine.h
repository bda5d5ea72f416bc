// Music and sound effects. File names are asset names, resolved through the asset search path.
// Volumes are 0..1 (values outside are clamped). A file that cannot be played is silent.
#pragma once

#include <string>

namespace eng {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;

    // Starts `file` as the one background music, replacing any other; `loop` repeats it forever.
    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    virtual void pauseBackgroundMusic() = 0;
    // Continues paused music; does nothing when the music was stopped or never started.
    virtual void resumeBackgroundMusic() = 0;
    virtual void stopBackgroundMusic() = 0;
    // Started, not paused and not stopped (a music that played once to its end is not playing).
    virtual bool isBackgroundMusicPlaying() const = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float backgroundMusicVolume() const = 0;

    // Plays an effect at the effects volume times `gain`; `pan` -1 (left) .. 1 (right); `pitch`
    // 1 is the recorded speed.
    virtual void playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                            float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopAllEffects() = 0;
    // Applies to effects already playing as well.
    virtual void setEffectsVolume(float volume) = 0;
    virtual float effectsVolume() const = 0;
};

}  // namespace eng

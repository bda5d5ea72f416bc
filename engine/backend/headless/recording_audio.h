// An audio engine that plays nothing and records every call, in order, with the volumes in force
// at that moment: an effect recorded with effectsVolume 0 was silent. Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"

namespace eng {

class RecordingAudio : public AudioEngine {
public:
    struct Event {
        enum Kind {
            PlayMusic,
            PauseMusic,
            ResumeMusic,
            StopMusic,
            SetMusicVolume,
            PlayEffect,
            StopAllEffects,
            SetEffectsVolume,
        };
        Kind kind = PlayMusic;
        std::string file;    // PlayMusic, PlayEffect
        bool loop = false;   // PlayMusic, PlayEffect
        float pitch = 1.0f;  // PlayEffect
        float pan = 0.0f;    // PlayEffect
        float gain = 1.0f;   // PlayEffect
        // The volumes after the call (for a play: the ones it was played at).
        float effectsVolume = 1.0f;
        float musicVolume = 1.0f;
    };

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

    std::vector<Event> events() const;
    // Forgets the events; the playing state and the volumes stay.
    void clear();
    // Every playEffect file, in order.
    std::vector<std::string> effectsPlayed() const;
    // Those played while the effects volume (times gain) was above 0.
    std::vector<std::string> audibleEffects() const;
    // The music last started ("" before any); kept after a stop.
    std::string currentMusic() const;
    bool isBackgroundMusicPaused() const;

private:
    void record(Event event);

    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::string music_;
    bool musicStarted_ = false;
    bool musicPaused_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
};

}  // namespace eng

// The real audio engine, through SDL2_mixer: one background music (mp3, looping or once) and
// effects (mp3 or wav) on mixer channels, with a small cache of decoded effects. No audio device
// means silence, not a failure (warned once); so does a missing or undecodable file (warned once
// per file). The playing state is kept either way, so the game behaves the same when silent.
// Pitch is accepted and ignored: SDL2_mixer cannot change it, and the game only plays at 1.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/audio/audio_engine.h"

namespace eng {

class SdlMixerAudio : public AudioEngine {
public:
    // Decoded effects kept at once; the least recently played one goes first.
    static constexpr std::size_t kChunkCacheSize = 24;

    // Opens the audio device (SDL's audio subsystem is started here when it is not yet). One
    // instance at a time: the mixer is process-wide. Destroy it before SDL_Quit.
    static std::unique_ptr<SdlMixerAudio> create();
    ~SdlMixerAudio() override;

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

    // Whether a device was opened (false: everything is silent).
    bool hasDevice() const;
    // Effects sounding right now.
    int playingEffects() const;
    // Decoded effects held in the cache.
    std::size_t cachedEffects() const;

private:
    SdlMixerAudio();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng

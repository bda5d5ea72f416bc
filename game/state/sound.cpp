/*
 * Reads the sound switches from the store and applies volumes or plays effects through the audio
 * engine. The volume setters take the state from their caller and save nothing, while playIfOn
 * reads the effects switch afresh for each sound.
 */
#include "game/state/sound.h"

#include "engine/audio/audio_engine.h"
#include "engine/core/services.h"
#include "engine/store/key_value_store.h"
#include "game/state/persisted_keys.h"

namespace sound {

bool effectsOn() { return eng::store().getBool(keys::kEffectsOn, true); }

bool musicOn(bool whenAbsent) { return eng::store().getBool(keys::kMusicOn, whenAbsent); }

void setMusicVolumeFor(bool on) { eng::audio().setBackgroundMusicVolume(on ? kMusicVolume : 0.0f); }

void setEffectsVolumeFor(bool on) { eng::audio().setEffectsVolume(on ? kEffectsVolume : 0.0f); }

void playIfOn(const std::string& file) {
    if (effectsOn()) playAlways(file);
}

void tap() { playIfOn("Tap.mp3"); }

void playAlways(const std::string& file) { eng::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

}  // namespace sound

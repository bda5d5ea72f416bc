/*
 * Plays short effects through the audio engine and reads the stored effects switch anew for each
 * gated sound, so a change applies from the next one.
 */
#include "game/app/sound.h"

#include "engine/audio/audio_engine.h"
#include "engine/core/services.h"
#include "engine/store/key_value_store.h"

namespace sound {

bool effectsOn() { return eng::store().getBool("IS_VFX_Sound", true); }

void playIfOn(const std::string& file) {
    if (effectsOn()) playAlways(file);
}

void tap() { playIfOn("Tap.mp3"); }

void playAlways(const std::string& file) { eng::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

}  // namespace sound

// Button sounds: every button plays "Tap.mp3" while the effects switch is on.
#pragma once

#include <string>

namespace sound {

// The effects switch "IS_VFX_Sound" (true when absent).
bool effectsOn();
// Plays an effect once (pitch 1, pan 0, gain 1) when the effects switch is on.
void playIfOn(const std::string& file);
// "Tap.mp3" when the effects switch is on.
void tap();
// Plays an effect once whatever the switch says.
void playAlways(const std::string& file);

}  // namespace sound

// The sound switches and button sounds. The music plays from every launch on; its switch only
// sets its volume. Every button plays "Tap.mp3" while the effects switch is on.
#pragma once

#include <string>

namespace sound {

// The volumes a switch that is on gives.
inline constexpr float kMusicVolume = 0.3f;
inline constexpr float kEffectsVolume = 1.0f;

// The effects switch (true when absent).
bool effectsOn();
// The music switch. Absent, it reads as off at launch and in the settings, but as on when the
// game comes back to the foreground.
bool musicOn(bool whenAbsent = false);
// The music's volume for its switch: kMusicVolume, or 0 when off.
void setMusicVolumeFor(bool on);
// The effects' volume for their switch: kEffectsVolume, or 0 when off.
void setEffectsVolumeFor(bool on);

// Plays an effect once (pitch 1, pan 0, gain 1) when the effects switch is on.
void playIfOn(const std::string& file);
// "Tap.mp3" when the effects switch is on.
void tap();
// Plays an effect once whatever the switch says.
void playAlways(const std::string& file);

}  // namespace sound

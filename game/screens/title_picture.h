// The game's title artwork in the chosen language: the main menu and both transition overlays
// pick it the same way whenever they are built.
#pragma once

#include <string>

// "Language_title_<n>.webp" for a stored "set_language" of 1..11; otherwise the title of the
// device's interface language (English and every language without a title of its own: 3).
std::string titlePicture();

// The title for an ISO 639-1 device language code, used while no language was chosen.
std::string titlePictureForDevice(const std::string& languageCode);

// True when "set_language" holds a language the player chose (1..11).
bool languageChosen();

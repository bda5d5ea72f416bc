// The theme catalogue and the level-progress rules, in one place for every screen.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "game/state/persisted_keys.h"

namespace themes {

inline constexpr int kThemeCount = 16;
inline constexpr int kLevelsPerTheme = 30;
inline constexpr int kDailyLevelCount = 90;
// Objects hidden in every level picture (and icons in the tray).
inline constexpr int kObjectsPerLevel = 10;
inline constexpr std::string_view kDailyPrefix = "DailyChallenge_";
// Written as the current theme at every launch.
inline constexpr std::string_view kLaunchTheme = "SteampunkCity_";
// Store key of the current theme prefix.
inline constexpr const char* kCurrentThemeKey = keys::kCurrentTheme;
// The progress value of a playable level.
inline constexpr int kUnlocked = keys::kUnlocked;

// The theme strip's order; index 1 is the first tab. Byte-exact: theme 7 carries U+2019.
inline constexpr std::array<std::string_view, kThemeCount> kPrefixes = {
    "Market_",
    "AntiqueShop_",
    "GarageWorkshop_",
    "Warehouse_",
    "ArtistStudio_",
    "ToyShop_",
    "Grandma\xE2\x80\x99sKitchen_",
    "AnticTreasureRoom_",
    "MagicShop_",
    "TravelSouvenirStore_",
    "EgyptianTomb_",
    "CircusCarnival_",
    "TimeTraveler_",
    "VictorianDetective_",
    "AbandonedHospital_",
    "SteampunkCity_",
};

// Prefix of theme 1..16 (byte-exact; "" outside that range).
std::string_view prefix(int index);
// Index 1..16 of a prefix (byte for byte), 0 when it is not a theme of the catalogue.
int indexOf(std::string_view prefix);
// 30 for themes 1..16, 0 otherwise.
int levelCount(int index);
// The stored current theme prefix ("" when absent).
std::string currentTheme();
// "<prefix>Velmora_LEVEL_BG_<n>.webp"
std::string levelPicture(std::string_view prefix, int level);
// "<prefix>Velmora_LEVEL_BG_<n>_OBJECTS_<k>.webp"
std::string objectPicture(std::string_view prefix, int level, int object);
// "<prefix>level_open[<n>]"
std::string progressKey(std::string_view prefix, int level);
// Stores the prefix as the current theme, flushes, unlocks level 1 of it, flushes.
void openTheme(std::string_view prefix);
// Level n of theme P is playable exactly when its progress key reads 2.
bool isPlayable(std::string_view prefix, int level);
// Writes 2 under the progress key of level + 1 of the current theme, and flushes.
void unlockSuccessor(int level);

}  // namespace themes

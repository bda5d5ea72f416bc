/*
 * Converts between theme indexes, prefixes, file names and store keys, and keeps level progress in
 * the store. An unknown theme comes back as an empty prefix or index 0, which callers have to
 * check. unlockSuccessor works on the stored current theme, so openTheme has to have stored the
 * right one beforehand.
 */
#include "game/state/theme_catalogue.h"

#include <cstdio>

#include "engine/core/services.h"
#include "engine/store/key_value_store.h"

namespace themes {

std::string_view prefix(int index) {
    if (index < 1 || index > kThemeCount) return {};
    // Index 1 is slot 0 and index 16 is slot 15; the check above keeps 0 from wrapping to a huge
    // slot number in the cast.
    return kPrefixes[static_cast<std::size_t>(index - 1)];
}

int indexOf(std::string_view prefix) {
    for (std::size_t i = 0; i < kPrefixes.size(); ++i)
        if (kPrefixes[i] == prefix) return static_cast<int>(i) + 1;
    return 0;
}

int levelCount(int index) { return (index >= 1 && index <= kThemeCount) ? kLevelsPerTheme : 0; }

std::string currentTheme() { return eng::store().getString(kCurrentThemeKey, ""); }

std::string levelPicture(std::string_view prefix, int level) {
    char name[64];
    std::snprintf(name, sizeof name, "Velmora_LEVEL_BG_%d.webp", level);
    return std::string(prefix) + name;
}

std::string objectPicture(std::string_view prefix, int level, int object) {
    char name[80];
    std::snprintf(name, sizeof name, "Velmora_LEVEL_BG_%d_OBJECTS_%d.webp", level, object);
    return std::string(prefix) + name;
}

std::string progressKey(std::string_view prefix, int level) {
    return keys::levelProgress(prefix, level);
}

void openTheme(std::string_view prefix) {
    eng::KeyValueStore& store = eng::store();
    store.setString(kCurrentThemeKey, prefix);
    store.flush();
    // Level 1 of the theme now stored as current: read back, as every later screen does.
    store.setInt(progressKey(currentTheme(), 1), kUnlocked);
    store.flush();
}

bool isPlayable(std::string_view prefix, int level) {
    // An absent key reads as 0, so a level that was never unlocked is not playable.
    return eng::store().getInt(progressKey(prefix, level), 0) == kUnlocked;
}

// With Market_ as the current theme, completing level 4 writes 2 under Market_level_open[5].
void unlockSuccessor(int level) {
    eng::KeyValueStore& store = eng::store();
    // No upper bound: completing level 30 writes the key of level 31.
    store.setInt(progressKey(currentTheme(), level + 1), kUnlocked);
    store.flush();
}

}  // namespace themes

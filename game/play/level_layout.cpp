#include "game/play/level_layout.h"

#include "game/play/level_layout_tables.h"
#include "game/state/theme_catalogue.h"

const LayoutRecord* regularLayoutRecord(std::string_view themeKey, int level) {
    if (level < 1 || level > kLayoutLevelsPerTheme) return nullptr;
    // The first key equal byte for byte wins; string_view equality compares length and bytes.
    for (std::size_t t = 0; t < kLayoutThemeKeys.size(); ++t) {
        if (kLayoutThemeKeys[t] == themeKey) {
            return &kRegularLayoutRecords[t][static_cast<std::size_t>(level - 1)];
        }
    }
    return nullptr;
}

const LayoutRecord* dailyLayoutRecord(int level) {
    if (level < 1 || level > kLayoutDailyLevels) return nullptr;
    return &kDailyLayoutRecords[static_cast<std::size_t>(level - 1)];
}

const std::array<ObjectOffset, themes::kObjectsPerLevel>& traySlots() {
    // The tray slots: five above the picture, the lower five mirror them in y.
    static constexpr std::array<ObjectOffset, themes::kObjectsPerLevel> kSlots = {{
        {-304.0f, 487.0f},
        {-153.0f, 491.0f},
        {0.0f, 488.0f},
        {151.0f, 492.0f},
        {305.0f, 484.0f},
        {-304.0f, -487.0f},
        {-153.0f, -491.0f},
        {0.0f, -488.0f},
        {151.0f, -492.0f},
        {305.0f, -484.0f},
    }};
    return kSlots;
}

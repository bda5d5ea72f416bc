#pragma once
// The generated layout tables behind level_layout.h; only the lookup and the tests read them.

#include <array>

#include "game/play/level_layout.h"

inline constexpr int kLayoutThemeCount = 16;
inline constexpr int kLayoutLevelsPerTheme = 30;
inline constexpr int kLayoutDailyLevels = 90;

// Regular records by theme (in kLayoutThemeKeys order), then level 1..30.
extern const std::array<std::array<LayoutRecord, kLayoutLevelsPerTheme>, kLayoutThemeCount>
    kRegularLayoutRecords;
// Daily records, level 1..90.
extern const std::array<LayoutRecord, kLayoutDailyLevels> kDailyLayoutRecords;

#pragma once
// The generated layout tables behind level_layout.h; only the lookup and the tests read them.

#include <array>

#include "game/play/level_layout.h"

// The tables' shape is the catalogue's (the generated file names these).
inline constexpr int kLayoutThemeCount = themes::kThemeCount;
inline constexpr int kLayoutLevelsPerTheme = themes::kLevelsPerTheme;
inline constexpr int kLayoutDailyLevels = themes::kDailyLevelCount;

// Regular records by theme (in kLayoutThemeKeys order), then level 1..30.
extern const std::array<std::array<LayoutRecord, kLayoutLevelsPerTheme>, kLayoutThemeCount>
    kRegularLayoutRecords;
// Daily records, level 1..90.
extern const std::array<LayoutRecord, kLayoutDailyLevels> kDailyLayoutRecords;

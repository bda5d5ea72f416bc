#pragma once
// The level layout records: generated once from the fixed seed, drawn around by the level
// pictures and written out as the game's compiled-in table.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct Offset {
    int dx;
    int dy;
};
using Record = std::array<Offset, 10>;

inline constexpr int kThemeCount = 16;
inline constexpr int kLevelsPerTheme = 30;
inline constexpr int kDailyLevels = 90;
// Largest object picture side; records keep objects at least this far apart on one axis, so no
// two object pictures of a level overlap.
inline constexpr int kMaxObjectSide = 110;
inline constexpr int kMinObjectSide = 70;
// Spacing the generator keeps between objects of one level (on the larger of the two axes).
inline constexpr int kObjectSpacing = 120;

struct Layout {
    std::array<std::array<Record, kLevelsPerTheme>, kThemeCount> regular;
    std::array<Record, kDailyLevels> daily;
};

// Builds every record from the seed; the fixed records of the game are kept as they are.
Layout generateLayout(std::uint64_t seed);

// The C++ source of the game's table (game/play/level_layout_data.cpp).
std::string layoutSource(const Layout& layout);

}  // namespace assets

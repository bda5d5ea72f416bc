#pragma once
// The level pictures and their object pictures.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "layout_gen.h"
#include "themes.h"

namespace assets {

inline constexpr int kLevelPictureWidth = 768;
inline constexpr int kLevelPictureHeight = 820;
// The reduced copy of a theme level's picture ("<name>.thumb.webp").
inline constexpr int kLevelThumbWidth = kLevelPictureWidth / 2;
inline constexpr int kLevelThumbHeight = kLevelPictureHeight / 2;
// The copies for dense screens ("<name>@2x.webp") have this many pixels per point.
inline constexpr int kDenseScale = 2;

struct LevelPlan {
    const Theme* theme = nullptr;
    std::string prefix;  // file prefix ("Market_", "DailyChallenge_")
    int level = 0;
    Record record{};                           // object centres from the picture's centre, y up
    std::array<std::string_view, 10> objects;  // what the player looks for
    std::array<int, 10> sides{};  // object picture side in points (kMinObjectSide..kMaxObjectSide)
    std::vector<std::string_view> decoys;  // similar things scattered around them
    int pattern = 0;
};

// theme -1 is the daily challenge.
LevelPlan planLevel(const Layout& layout, int theme, int level);
// The level picture without its objects (the game draws those on top).
void paintLevelPicture(Canvas& canvas, const LevelPlan& plan);
// One object picture: the thing centred on a transparent square of `side` points.
void paintObjectPicture(Canvas& canvas, std::string_view thing);

}  // namespace assets

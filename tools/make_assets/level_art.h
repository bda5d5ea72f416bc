#pragma once
// The level pictures and their object pictures.

#include <array>
#include <memory>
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

// One thing drawn on a level picture (picture points, y down).
struct SceneItem {
    std::string_view thing;
    double x = 0, y = 0;
    double size = 0;  // larger ink side
    double turn = 0;  // degrees
    double alpha = 1;
    EmojiLook look;
    bool shadow = true;
    bool front = false;  // drawn over the objects' places (and cut into the objects it covers)
};

// One of the ten objects as the level picture and its object picture draw it.
struct ObjectLookOn {
    std::string_view thing;
    int side = 0;    // object picture side in points (kMinObjectSide..kMaxObjectSide)
    double ink = 0;  // larger ink side in points
    double turn = 0;
    double covered = 0;  // share of its ink under front items, 0..1
};

struct LevelPlan {
    const Theme* theme = nullptr;
    std::string prefix;  // file prefix ("Market_", "DailyChallenge_")
    int level = 0;
    double difficulty = 0;  // 0 (a theme's first level) .. 1 (its last)
    Record record{};        // object centres from the picture's centre, y up
    std::array<ObjectLookOn, 10> objects{};
    EmojiLook light;  // the tint every thing of the scene gets
    int pattern = 0;
    std::vector<SceneItem> items;  // in drawing order: far, back, then front
};

// How well object k hides (see measureLevel).
struct HidingFigures {
    double areaShare = 0;  // its ink as a share of the picture
    double size = 0;       // its ink's larger side, points
    int lookAlikes = 0;
    double contrast = 0;  // CIELAB distance, its visible ink against a ring around it
    double covered = 0;   // share of its ink under clutter
};
using LevelHiding = std::array<HidingFigures, 10>;

// The ramp over a theme's levels (daily levels sit in the middle of it).
double levelDifficulty(int theme, int level);
// theme -1 is the daily challenge.
LevelPlan planLevel(const Layout& layout, int theme, int level);
// The level picture without its objects (the game draws those on top), in points: scale the
// context first for a denser copy.
void paintLevelPicture(Canvas& canvas, const LevelPlan& plan);
// Object k's picture: the thing turned and lit as the scene is, with its own shadow and the
// clutter that lies over its edges in the scene; on a square canvas of any resolution.
void paintObjectPicture(Canvas& canvas, const LevelPlan& plan, std::size_t k);
// The hiding figures of a level from its standard pictures. Look-alikes: things whose centre is
// within twice the object's ink size of its centre, whose size is within 0.6 to 1.6 times its
// own, and which share its silhouette (overlap over union of the 16 x 16 coverage at least 0.7:
// other colours of the same thing) or its colours (histogram intersection at least 0.6).
LevelHiding measureLevel(const LevelPlan& plan, const Canvas& picture,
                         const std::array<const Canvas*, 10>& objects);

// A level's pictures as the pack has them: the dense copies and the standard ones reduced from
// them.
struct LevelPictures {
    std::unique_ptr<Canvas> dense, picture;
    std::array<std::unique_ptr<Canvas>, 10> denseObjects, objects;
};
LevelPictures paintLevel(const LevelPlan& plan);
LevelHiding measureLevel(const LevelPlan& plan, const LevelPictures& pictures);

// The figures of every level as a table (tab-separated, one line per object): theme levels in
// catalogue order, then the daily ones.
std::string hidingTable(const std::vector<LevelHiding>& levels);

}  // namespace assets

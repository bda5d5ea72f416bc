#pragma once
// The look of each theme: its key, the name on its tab, its colours and the things found in it.

#include <array>
#include <string_view>
#include <vector>

namespace assets {

struct Rgb {
    double r, g, b;
};

struct Theme {
    std::string_view key;    // file and progress prefix, byte for byte
    std::string_view title;  // shown on the theme tab
    Rgb floor;               // base colour of the level pictures
    Rgb accent;              // shelves, planks and frames
    Rgb glow;                // light spots and the tab's highlight
    int pattern;             // kind of backdrop: 0 shelves, 1 planks, 2 tiles, 3 bricks, 4 stripes
    std::vector<std::string_view> things;   // emoji that can be objects or decoys
    std::vector<std::string_view> clutter;  // emoji only ever used as background clutter
};

// The sixteen regular themes in catalogue order.
const std::array<Theme, 16>& themes();
// The daily challenge's look (its pictures mix all themes' things).
const Theme& dailyTheme();

}  // namespace assets

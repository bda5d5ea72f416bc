// Where a portrait game sits in a window of any shape. A window whose shape (width : height) lies
// between 9:21 and 3:4, as every phone screen does, is used whole. A wider window shows the game
// in the largest 3:4 rectangle, a narrower one in the largest 9:21 rectangle, centred, with bars
// beside it (or above and below). Backends draw into that rectangle and map input through it.
#pragma once

namespace eng {

// A rectangle of whole pixels (or window coordinates), origin at the top-left, y down. Its far
// edges count as inside: a mouse at the window's very edge is still on the game.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(float px, float py) const {
        return px >= x && py >= y && px <= x + width && py <= y + height;
    }
    bool operator==(const PixelRect&) const = default;
};

// The narrowest and the widest shape the game is shown in (width over height).
inline constexpr double kNarrowestPortrait = 9.0 / 21.0;
inline constexpr double kWidestPortrait = 3.0 / 4.0;

// The game's rectangle in a window of `width` x `height`; empty for an empty window.
PixelRect portraitViewport(int width, int height);

}  // namespace eng

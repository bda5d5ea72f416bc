#pragma once
// Drawing helpers over cairo and pango, and the encoders that turn a drawing into pack files.

#include <cairo.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "themes.h"

namespace assets {

// An ARGB picture with its drawing context; frees both when it goes.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Lossy WebP with alpha (quality 0..100, libwebp's method 0..6: faster to slower and smaller);
// empty on failure.
std::vector<unsigned char> encodeWebp(cairo_surface_t* surface, float quality, int method = 2);
// PNG bytes; empty on failure.
std::vector<unsigned char> encodePng(cairo_surface_t* surface);

void setColor(cairo_t* cr, Rgb c, double alpha = 1.0);
Rgb mix(Rgb a, Rgb b, double t);
Rgb shade(Rgb c, double factor);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

struct TextStyle {
    std::string_view family = "Comic Neue";
    int weight = 700;  // pango weight
    double size = 40;  // pixel height of the font
    Rgb fill{1, 1, 1};
    Rgb outline{0.15, 0.1, 0.05};
    double outlineWidth = 4;  // 0: no outline
    bool shadow = true;
    double wrapHeight = 0;  // > 0: wrap onto several centred lines within this height
};

// Draws `text` centred on (cx, cy), shrunk to fit within maxWidth; real script shaping by pango.
void drawText(cairo_t* cr, std::string_view text, double cx, double cy, double maxWidth,
              const TextStyle& style);

// Emoji pictures rendered once per thread from the colour emoji font.
struct EmojiBitmap {
    cairo_surface_t* surface = nullptr;  // kEmojiRaster square, emoji ink centred
    double inkW = 0, inkH = 0;           // size of the visible part inside it
};
inline constexpr int kEmojiRaster = 160;
const EmojiBitmap& emoji(std::string_view glyphs);

// How a thing is drawn besides its place: recoloured (hue turned, or a grey thing coloured in),
// and tinted toward the scene's light.
struct EmojiLook {
    int hue = 0;  // degrees, 0: the font's own colours
    Rgb tint{1, 1, 1};
    double tintStrength = 0;  // 0..1
};

// Draws an emoji so that its larger ink side is `size` points, centred at (cx, cy).
void drawEmoji(cairo_t* cr, std::string_view glyphs, double cx, double cy, double size,
               double rotationDeg = 0, double alpha = 1.0, const EmojiLook& look = {});

// What a thing looks like at a glance, to tell look-alikes: its colours (twelve hue bins weighted
// by saturation, three grey bins by lightness; sums to 1) and its silhouette (16 x 16 coverage
// of its ink, centred, larger side filling the grid).
struct EmojiSignature {
    std::array<double, 15> colour{};
    std::array<float, 256> silhouette{};
    double saturation = 0;  // mean, 0..1
};
const EmojiSignature& emojiSignature(std::string_view glyphs, int hue = 0);
// 0..1: share of the two colour histograms in common, and overlap over union of the silhouettes.
double colourLikeness(const EmojiSignature& a, const EmojiSignature& b);
double silhouetteLikeness(const EmojiSignature& a, const EmojiSignature& b);

// Checks that the fonts the pack needs are installed; returns a message when one is missing.
std::string checkFonts();
// The emoji of `glyphs` that the colour emoji font cannot draw, space separated ("" when none).
std::string missingEmoji(const std::vector<std::string_view>& glyphs);
// Lets go of every font cache pango, cairo and fontconfig hold, so a leak checker sees only real
// leaks. Call it last, once no other thread draws text.
void releaseFonts();

}  // namespace assets

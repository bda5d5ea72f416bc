// The screen pictures.
//
// Sections:
//   Kit      the shared look: glossy buttons, framed panels, ribbons, backdrops
//   Play     the play scene: gap background, tray frame, counters, pause panel
//   Menus    loading screen, main menu, settings column, language popup, theme screen
//   Daily    daily challenge and daily reward popups
//   List     the table of every picture with its size (the out-of-lives and get-hints popups
//            are drawn in it)

#include "screen_art.h"

#include <cmath>
#include <cstdio>

#include "pack.h"
#include "rng.h"
#include "themes.h"

namespace assets {
namespace {

// --- Kit -----------------------------------------------------------------------------------------

constexpr Rgb kGreen{0.30, 0.75, 0.25};
constexpr Rgb kOrange{0.98, 0.58, 0.15};
constexpr Rgb kBlue{0.20, 0.55, 0.92};
constexpr Rgb kRed{0.90, 0.25, 0.22};
constexpr Rgb kPurple{0.60, 0.35, 0.85};
constexpr Rgb kGold{0.98, 0.78, 0.20};
// Stands for the off state: the muted effects and music buttons, the greyscale day tile and the
// inactive reward tile use it in place of their live colour.
constexpr Rgb kGrey{0.62, 0.62, 0.64};
constexpr Rgb kCream{1.0, 0.96, 0.86};
constexpr Rgb kWhite{1, 1, 1};

// Picks the outline for buttonBody, which draws it several times at growing insets. In button a
// Circle also forces the stacked layout, whatever the canvas proportions.
enum class Shape { Circle, Pill, Rounded };

// Only adds the outline to the current path. The caller sets a source and then fills or clips, so
// buttonBody can use the same outline for shadow, rim, body, clip and shine.
void shapePath(cairo_t* cr, Shape shape, double x, double y, double w, double h) {
    switch (shape) {
        case Shape::Circle:
            // Starts a separate sub-path. Without it cairo_arc would draw a line from any current
            // point to the start of the circle. The circle takes the shorter side as its diameter
            // and is centred in the box, so it never leaves it.
            cairo_new_sub_path(cr);
            cairo_arc(cr, x + w / 2, y + h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
            break;
        case Shape::Pill: roundedRect(cr, x, y, w, h, h / 2); break;
        // The corner size follows the shorter side, so a wide button and a square one of the same
        // height get the same corners.
        case Shape::Rounded: roundedRect(cr, x, y, w, h, std::min(w, h) * 0.22); break;
    }
}

// A glossy button: dark rim, coloured body with a light top, a shine across the upper half.
void buttonBody(cairo_t* cr, Shape shape, double w, double h, Rgb color) {
    // Margin kept free on all sides. The shadow and the rim have the same size, but the shadow
    // sits 4 points lower: at a height of 120 the rim runs from 3 to 113 and the shadow from 7 to
    // 117, so 4 points of shadow show below the button.
    const double m = 3;
    shapePath(cr, shape, m, m + 4, w - 2 * m, h - 2 * m - 4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    shapePath(cr, shape, m, m, w - 2 * m, h - 2 * m - 4);
    setColor(cr, shade(color, 0.55));
    cairo_fill(cr);
    // The rim is 6 percent of the shorter side but at least 4 points: 120 gives 7.2, while
    // anything under about 67 gets the 4.
    const double rim = std::max(4.0, std::min(w, h) * 0.06);
    // The extra 4 taken off the height keeps the rim as wide below the body as above it: at a
    // height of 120 the body runs from 10.2 to 105.8, inside the rim's 3 to 113.
    shapePath(cr, shape, m + rim, m + rim, w - 2 * (m + rim), h - 2 * (m + rim) - 4);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, m + rim, 0, h - m - rim);
    const Rgb top = mix(color, kWhite, 0.35), bottom = shade(color, 0.85);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    // Drops the creator's reference. The context took its own in cairo_set_source, so the pattern
    // lives until another source replaces it.
    cairo_pattern_destroy(g);
    // Shine.
    cairo_save(cr);
    // The same outline as the body, now as a clip, because the shine has other insets than the
    // body and must not run over the rim where the two outlines differ.
    shapePath(cr, shape, m + rim, m + rim, w - 2 * (m + rim), h - 2 * (m + rim) - 4);
    cairo_clip(cr);
    // The shine fades to nothing at half the height. Its shape reaches slightly lower (at 120
    // square the fade ends at 60, the shape at about 64), so its lower edge is fully transparent
    // and no line shows across the button.
    cairo_pattern_t* s = cairo_pattern_create_linear(0, m + rim, 0, h * 0.5);
    cairo_pattern_add_color_stop_rgba(s, 0, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(s, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, s);
    shapePath(cr, shape, m + rim * 2, m + rim * 1.4, w - 2 * (m + rim * 2), (h - 2 * m) * 0.45);
    cairo_fill(cr);
    cairo_pattern_destroy(s);
    // Lifts the clip. If it stayed, everything drawn on this canvas afterwards, such as icons and
    // labels, would be cut to the body.
    cairo_restore(cr);
}

// The common look of the words. The outline is 9 percent of the letter size but at least 2 points:
// size 40 gives 3.6, size 20 gives 2. Callers change the family, fill or outline on the returned
// copy.
TextStyle labelStyle(double size) {
    TextStyle t;
    t.size = size;
    t.outlineWidth = std::max(2.0, size * 0.09);
    return t;
}

// A button with an optional picture above (or beside) its word.
void button(Canvas& c, Shape shape, Rgb color, std::string_view icon, std::string_view label) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    buttonBody(cr, shape, w, h, color);
    const double inner = std::min(w, h);
    // Chooses between stacking and placing side by side. A 220 x 220 rounded button stacks picture
    // over word; a 210 x 90 pill is 2.33 times as wide as high, so its picture goes to the left of
    // the word.
    if (shape == Shape::Circle || w < h * 1.6) {
        if (!icon.empty() && !label.empty()) {
            // On a 120 x 120 circle the picture gets size 48 centred at y 48, and the word size
            // 22.8 centred at y 86.4, so the two share the body without meeting.
            drawEmoji(cr, icon, w / 2, h * 0.40, inner * 0.40);
            drawText(cr, label, w / 2, h * 0.72, w * 0.72, labelStyle(inner * 0.19));
        } else if (!icon.empty()) {
            // Two points above the canvas centre is the true middle of the body, since the 4
            // points of shadow at the bottom push the body up. The other centred pictures and
            // words of this function use the same shift.
            drawEmoji(cr, icon, w / 2, h / 2 - 2, inner * 0.55);
        } else {
            drawText(cr, label, w / 2, h / 2 - 2, w * 0.78, labelStyle(inner * 0.34));
        }
    } else {
        if (!icon.empty()) {
            drawEmoji(cr, icon, h * 0.55, h / 2 - 2, h * 0.55);
            // The word's room starts where the picture ends, at 0.825 of the height, and stops
            // 0.325 of the height before the right edge. For the 210 x 90 skip button the picture
            // spans 24.75 to 74.25 and the word has 74.25 to 180.75. Changing one of the factors
            // means changing the others.
            drawText(cr, label, w / 2 + h * 0.25, h / 2 - 2, w - h * 1.15, labelStyle(h * 0.42));
        } else {
            drawText(cr, label, w / 2, h / 2 - 2, w * 0.82, labelStyle(h * 0.46));
        }
    }
}

// A framed panel with a cream inside; the frame colour names the popup's mood.
void panel(Canvas& c, Rgb frame, double top = 0) {
    // The panel is four nested layers painted from the outside in: shadow, dark edge, coloured
    // frame, cream. The top argument lowers the upper edge while the lower one stays, because each
    // layer adds it to y and takes it off the height.
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    roundedRect(cr, 6, 10 + top, w - 12, h - 16 - top, 36);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    roundedRect(cr, 4, 4 + top, w - 8, h - 14 - top, 36);
    setColor(cr, shade(frame, 0.6));
    cairo_fill(cr);
    roundedRect(cr, 14, 14 + top, w - 28, h - 34 - top, 28);
    setColor(cr, frame);
    cairo_fill(cr);
    // The insets leave even bands: the dark edge is 10 points wide (4 to 14) and the coloured
    // frame 16 (14 to 30), at the bottom too, where the layers end at h - 10, h - 20 and h - 36.
    roundedRect(cr, 30, 30 + top, w - 60, h - 66 - top, 20);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, kCream.r, kCream.g, kCream.b);
    // The cream takes on 18 percent of the frame colour towards the bottom, which ties the inside
    // to the frame and keeps it light enough for what is laid on it.
    const Rgb low = mix(kCream, frame, 0.18);
    cairo_pattern_add_color_stop_rgb(g, 1, low.r, low.g, low.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Rivets in the corners.
    for (double x : {22.0, w - 22}) {
        // 22 is the middle of the coloured frame's band, which runs from 14 to 30, so a rivet of
        // radius 5 stays on it with 3 points to spare on each side.
        for (double y : {22.0 + top, h - 30}) {
            cairo_arc(cr, x, y, 5, 0, 2 * M_PI);
            setColor(cr, mix(frame, kWhite, 0.6));
            // Filling also clears the path, so the next rivet's arc is not joined to this one by a
            // line.
            cairo_fill(cr);
        }
    }
}

// A ribbon with a word on it, for titles.
void ribbon(Canvas& c, Rgb color, std::string_view text, std::string_view family = "Comic Neue") {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // The tails stick out this far past the band on each side. At 440 x 110 that is 38.5 points,
    // and each tail runs on to 61.6, so 23 points of it lie under the band. The tails must
    // therefore be painted first.
    const double tail = h * 0.35;
    // Tails.
    for (int side = 0; side < 2; ++side) {
        const double x0 = side == 0 ? 0 : w;
        // Mirrors the right tail: x0 is the outer edge and dir points inwards, so the same five
        // points serve both sides.
        const double dir = side == 0 ? 1 : -1;
        cairo_move_to(cr, x0, h * 0.3);
        cairo_line_to(cr, x0 + dir * tail * 1.6, h * 0.3);
        cairo_line_to(cr, x0 + dir * tail * 1.6, h * 0.95);
        cairo_line_to(cr, x0, h * 0.95);
        // The notch of the swallowtail, about midway between the tail's upper and lower edge.
        cairo_line_to(cr, x0 + dir * tail * 0.6, h * 0.62);
        cairo_close_path(cr);
        setColor(cr, shade(color, 0.6));
        cairo_fill(cr);
    }
    roundedRect(cr, tail, h * 0.08, w - 2 * tail, h * 0.76, h * 0.18);
    setColor(cr, shade(color, 0.55));
    cairo_fill(cr);
    roundedRect(cr, tail + 5, h * 0.08 + 5, w - 2 * tail - 10, h * 0.76 - 10, h * 0.14);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, h * 0.08, 0, h * 0.84);
    const Rgb top = mix(color, kWhite, 0.3);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, color.r, color.g, color.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The letters follow the ribbon's height, and the family is replaced afterwards so that
    // languageTitle can set a subtitle in a font that has its script.
    TextStyle t = labelStyle(h * 0.45);
    t.family = family;
    // The band runs from 0.08 to 0.84 of the height, so 0.46 is its middle rather than the middle
    // of the canvas. The width leaves out both tails and 15 points of air at each end.
    drawText(cr, text, w / 2, h * 0.46, w - 2 * tail - 30, t);
}

// A full-screen backdrop: a vertical gradient, soft rays and a few faded things around the edges.
void backdrop(Canvas& c, Rgb top, Rgb bottom, std::uint64_t seed,
              const std::vector<std::string_view>& things) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    // Moves the origin to the point the rays spread from, 30 percent down. It is undone after the
    // loop because the scattered things are placed in canvas coordinates.
    cairo_translate(cr, w / 2, h * 0.3);
    for (int i = 0; i < 18; ++i) {
        cairo_move_to(cr, 0, 0);
        // Eighteen rays, one every 20 degrees and each 10 degrees wide, so rays and gaps are
        // equal. A radius of 1.2 times the height reaches past the corners: on 768 x 1024 it is
        // about 1229, and the farthest corner is about 813 away.
        cairo_arc(cr, 0, 0, h * 1.2, i * M_PI / 9, i * M_PI / 9 + M_PI / 18);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.07);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // Each caller passes its own seed (101, 202, 303, 404), so the backdrops do not share one
    // scatter.
    Rng rng(seed);
    // Every thing is drawn twice, with even turns on the left and odd ones on the right. The lists
    // used here have an even length, so both copies of a thing land on the same side: with six
    // things, turns 1 and 7 are both on the right. An empty list skips the loop and with it the
    // modulo by zero.
    for (std::size_t i = 0; i < things.size() * 2; ++i) {
        const bool left = (i % 2) == 0;
        // Keeps the centres in the outer 22 percent on either side, which is 10 to 169 and 599 to
        // 758 on a 768 wide canvas. The middle stays free for what is shown on top.
        const double x = left ? rng.real(10, w * 0.22) : rng.real(w * 0.78, w - 10);
        drawEmoji(cr, things[i % things.size()], x, rng.real(40, h - 40), rng.real(60, 110),
                  rng.real(-25, 25), 0.35);
    }
}

// --- Play ----------------------------------------------------------------------------------------

// Over the level picture: opaque above and below the picture band (the window centre +- 410),
// clear inside it.
void gapBackground(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // Half of kLevelPictureHeight (820). If the level picture changes its height this must follow,
    // or the frame would cover the picture or leave a gap beside it.
    const double band = 410;
    const double cy = h / 2;
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.22, 0.14, 0.36);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 0.36, 0.22, 0.50);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.22, 0.14, 0.36);
    cairo_set_source(cr, g);
    // Both strips go into one path and share a gradient over the full height, so they mirror each
    // other. On the 2000 high canvas they cover 0 to 590 and 1410 to 2000; the lightest colour, at
    // the centre, falls in the part left clear.
    cairo_rectangle(cr, 0, 0, w, cy - band);
    cairo_rectangle(cr, 0, cy + band, w, h - cy - band);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // A quiet diamond pattern far from the trays, so the counters and buttons stay readable.
    for (double y = 12; y < cy - band - 170; y += 56) {
        // Every other row starts 28 points, half a step, further right, which staggers the
        // diamonds. Rows lie at 12, 68, 124 and so on, so dividing by 56 and truncating gives the
        // row number.
        for (double x = (static_cast<int>(y / 56) % 2) * 28.0; x < w; x += 56) {
            // Draws each diamond a second time mirrored about the centre line, which is why the
            // outer loop covers just the upper part.
            for (double yy : {y, h - y}) {
                cairo_move_to(cr, x, yy - 8);
                cairo_line_to(cr, x + 8, yy);
                cairo_line_to(cr, x, yy + 8);
                cairo_line_to(cr, x - 8, yy);
                cairo_close_path(cr);
                cairo_set_source_rgba(cr, 1, 1, 1, 0.06);
                cairo_fill(cr);
            }
        }
    }
    // Gold edges of the window onto the picture.
    for (double y : {cy - band - 7, cy + band}) {
        // Both bars lie outside the clear band, the upper one ending and the lower one starting
        // exactly at its edge, so they hide nothing of the level picture.
        cairo_rectangle(cr, 0, y, w, 7);
        setColor(cr, kGold);
        cairo_fill(cr);
    }
}

// The tray frame: its opaque part runs from the picture band's edge (33 below its centre) up
// past the icons (centred about 45 above it); the lower half of the picture stays clear.
void trayPanel(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double cy = c.height() / 2.0;  // the sprite's centre
    // On the 260 high sprite the centre is 130, so the board runs from 5 to 163 and the 97 points
    // below stay clear.
    const double top = cy - 125, bottom = cy + 33;
    roundedRect(cr, 6, top, w - 12, bottom - top, 26);
    setColor(cr, {0.45, 0.26, 0.12});
    cairo_fill(cr);
    roundedRect(cr, 14, top + 8, w - 28, bottom - top - 16, 20);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.80, 0.55, 0.30);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.62, 0.38, 0.18);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Slot centres as offsets from the middle of the tray. The steps are not quite equal (151,
    // 153, 151, 154), so do not replace them with a computed spacing without moving the icons laid
    // on them as well.
    const double slots[5] = {-304, -153, 0, 151, 305};
    for (double dx : slots) {
        // A 96 x 92 box centred 45 above the sprite's centre, where the icons go. With the centre
        // at 130 it spans 39 to 131, inside the inner board's 13 to 155.
        roundedRect(cr, w / 2 + dx - 48, cy - 45 - 46, 96, 92, 18);
        setColor(cr, kCream, 0.9);
        // Keeps the path after filling so that the same outline can be stroked; a plain fill would
        // leave nothing to stroke.
        cairo_fill_preserve(cr);
        setColor(cr, {0.45, 0.26, 0.12});
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
}

void livesPlate(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    buttonBody(cr, Shape::Pill, w, h, kRed);
    // On the 200 x 90 plate the heart spans about 22 to 76, well clear of the white field for the
    // count, which starts at 108.
    drawEmoji(cr, "❤️", h * 0.55, h / 2 - 2, h * 0.6);
    // The count is drawn 50 points right of the plate's centre.
    roundedRect(cr, w / 2 + 50 - 42, h / 2 - 26, 84, 48, 18);
    setColor(cr, kWhite, 0.92);
    cairo_fill(cr);
}

// Its centre sits only 60 points above the bottom edge of a 1366-high window, so it is small;
// the count is drawn 20 points below the centre, on the white plate.
void hintButton(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    buttonBody(cr, Shape::Circle, w, h, kPurple);
    // Picture and word sit side by side in the upper part, because the lower part belongs to the
    // count's plate, which covers y 57 to 99 on the 118 point canvas.
    drawEmoji(cr, "💡", w * 0.30, h * 0.30, h * 0.26);
    drawText(cr, "Hint", w * 0.62, h * 0.30, w * 0.42, labelStyle(h * 0.17));
    roundedRect(cr, w / 2 - 36, h / 2 + 20 - 22, 72, 42, 14);
    setColor(cr, kWhite, 0.92);
    cairo_fill(cr);
}

void wrongSpot(Canvas& c) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    // The radius stops 3 points short of the edge because the 5 point ring reaches 2.5 further
    // out: on 80 points it ends at 39.5, just inside the canvas.
    cairo_arc(cr, s / 2, s / 2, s / 2 - 3, 0, 2 * M_PI);
    setColor(cr, kRed, 0.35);
    cairo_fill_preserve(cr);
    setColor(cr, kRed);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 11);
    setColor(cr, kWhite);
    // The cross is stroked twice along the same lines, first white and 11 wide, then red and 6
    // wide, which leaves a white border of 2.5 on each side. The path is built again for the
    // second pass because cairo_stroke clears it.
    cairo_move_to(cr, s * 0.3, s * 0.3);
    cairo_line_to(cr, s * 0.7, s * 0.7);
    cairo_move_to(cr, s * 0.7, s * 0.3);
    cairo_line_to(cr, s * 0.3, s * 0.7);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 6);
    setColor(cr, kRed);
    cairo_move_to(cr, s * 0.3, s * 0.3);
    cairo_line_to(cr, s * 0.7, s * 0.7);
    cairo_move_to(cr, s * 0.7, s * 0.3);
    cairo_line_to(cr, s * 0.3, s * 0.7);
    cairo_stroke(cr);
}

// Like a stacked button, but with a larger picture (0.45 of the height against 0.40) and the word
// set lower, at 0.78, to make room for it.
void gameLink(Canvas& c, std::string_view icon, std::string_view name, Rgb color) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    buttonBody(cr, Shape::Rounded, w, h, color);
    drawEmoji(cr, icon, w / 2, h * 0.40, h * 0.45);
    drawText(cr, name, w / 2, h * 0.78, w * 0.8, labelStyle(h * 0.17));
}

// --- Menus ---------------------------------------------------------------------------------------

void loadingFrame(Canvas& c, int frame) {
    // The frame must be 0 to 3, since it indexes the four texts of kDots below. buildList passes
    // the file number less one.
    cairo_t* cr = c.cr();
    const double s = c.width();
    // The disc is raised 20 points to leave room for the word: on the 260 canvas its ring ends
    // near 208 and the text is centred at 234.
    cairo_arc(cr, s / 2, s / 2 - 20, s * 0.36, 0, 2 * M_PI);
    setColor(cr, {0.35, 0.20, 0.50}, 0.85);
    cairo_fill_preserve(cr);
    setColor(cr, kGold);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    // The magnifying glass sweeps around; a star twinkles in a new corner each frame.
    const double a = -M_PI / 2 + frame * M_PI / 2;
    // The angle starts at the top and moves a quarter turn clockwise per frame: up, right, down,
    // left, each time 26 points from the disc's centre on the 260 canvas. The tilt goes through
    // -30, -10, 10 and 30 degrees.
    drawEmoji(cr, "🔍", s / 2 + std::cos(a) * s * 0.10, s / 2 - 20 + std::sin(a) * s * 0.10,
              s * 0.42, frame * 20.0 - 30);
    // The star runs 2.4 radians (about 138 degrees) ahead of the glass and further out, so the two
    // never sit on the same side.
    drawEmoji(cr, "✨", s / 2 + std::cos(a + 2.4) * s * 0.26,
              s / 2 - 20 + std::sin(a + 2.4) * s * 0.26, s * 0.16);
    static const char* const kDots[] = {"Loading.", "Loading..", "Loading...", "Loading...."};
    TextStyle t = labelStyle(s * 0.13);
    drawText(cr, kDots[frame], s / 2, s - 26, s * 0.95, t);
}

// One row serves two pictures: languageButton uses the name, languageTitle the title and subtitle,
// and both share the font family and the colour.
struct Language {
    const char* name;      // the language's own name for itself
    const char* title;     // the game's title written in it
    const char* subtitle;  // "hidden objects" in it
    const char* family;    // a font with its script
    Rgb color;
};

// The position sets the file number: the first row becomes Language_1 and Language_title_1. Moving
// a row changes what those files show, and adding one also means changing the 11 here and in
// buildList's loop.
const Language kLanguages[11] = {
    {"العربية", "فيلمورا", "الأشياء المخفية", "Noto Naskh Arabic", {0.10, 0.55, 0.35}},
    {"中文", "维尔莫拉", "寻找隐藏的物品", "Noto Sans CJK SC", {0.85, 0.20, 0.20}},
    {"English", "Velmora", "Hidden Objects", "Comic Neue", {0.20, 0.45, 0.85}},
    {"Français", "Velmora", "Objets cachés", "Comic Neue", {0.25, 0.35, 0.80}},
    {"Deutsch", "Velmora", "Versteckte Objekte", "Comic Neue", {0.85, 0.65, 0.10}},
    {"Português", "Velmora", "Objetos escondidos", "Comic Neue", {0.15, 0.60, 0.30}},
    {"Italiano", "Velmora", "Oggetti nascosti", "Comic Neue", {0.20, 0.65, 0.35}},
    {"日本語", "ヴェルモラ", "かくれたアイテム", "Noto Sans CJK JP", {0.90, 0.30, 0.40}},
    {"한국어", "벨모라", "숨은 물건 찾기", "Noto Sans CJK KR", {0.25, 0.40, 0.80}},
    {"Русский", "Велмора", "Скрытые предметы", "Noto Sans", {0.75, 0.25, 0.30}},
    {"Español", "Velmora", "Objetos ocultos", "Comic Neue", {0.90, 0.45, 0.10}},
};

void languageTitle(Canvas& c, const Language& lang) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // A gold plaque with a magnifier, the title large, the subtitle on a ribbon beneath.
    roundedRect(cr, 30, 14, w - 60, h * 0.62, 40);
    setColor(cr, {0.40, 0.20, 0.50});
    cairo_fill(cr);
    roundedRect(cr, 40, 24, w - 80, h * 0.62 - 20, 32);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 24, 0, h * 0.62);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.62, 0.40, 0.85);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.42, 0.22, 0.62);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    TextStyle t = labelStyle(h * 0.36);
    t.family = lang.family;
    t.fill = kGold;
    t.outline = {0.25, 0.08, 0.2};
    t.outlineWidth = 6;
    // The middle of the plaque, which starts at 14 and is 0.62 of the height tall. The title is
    // centred 30 points right of the middle and given 390 of the 620 points, so its room starts at
    // 145, just past the magnifier, which ends near 142.
    drawText(cr, lang.title, w / 2 + 30, 14 + h * 0.31, w - 230, t);
    drawEmoji(cr, "🔍", 95, 14 + h * 0.31, h * 0.36, -20);
    // ribbon fills whatever canvas it gets, so the small one is painted on its own canvas and
    // copied in. At 620 x 260 that is 496 x 93 placed at (62, 161), overlapping the plaque's lower
    // edge at 175.
    Canvas band(static_cast<int>(w * 0.8), static_cast<int>(h * 0.36));
    ribbon(band, lang.color, lang.subtitle, lang.family);
    cairo_set_source_surface(cr, band.surface(), w * 0.1, h * 0.62);
    cairo_paint(cr);
}

void languageButton(Canvas& c, const Language& lang) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    buttonBody(cr, Shape::Rounded, w, h, lang.color);
    TextStyle t = labelStyle(h * 0.30);
    t.family = lang.family;
    drawText(cr, lang.name, w / 2, h / 2 - 3, w * 0.82, t);
}

// Reads theme.things[0] as the tab's picture, so a theme needs at least one thing. The background
// leans 35 percent from the theme's accent towards its floor colour.
void themeTab(Canvas& c, const Theme& theme) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    buttonBody(cr, Shape::Rounded, w, h, mix(theme.accent, theme.floor, 0.35));
    drawEmoji(cr, theme.things[0], h * 0.48, h / 2 - 2, h * 0.52);
    TextStyle t = labelStyle(h * 0.27);
    // Theme titles differ in length, so this label also gets a height to wrap within: 78 points on
    // the 100 high tab.
    t.wrapHeight = h * 0.78;
    drawText(cr, theme.title, w / 2 + h * 0.24, h / 2 - 2, w - h * 0.98, t);
}

void mainCharacter(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // A detective and friends at the foot of the menu, with treasure between them.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h - 10);
    // Turns the unit circle below into a flat ellipse, 48 percent of the width by 40 points in
    // half axes. The path keeps that form after cairo_restore because cairo transforms points as
    // they are added.
    cairo_scale(cr, w * 0.48, 40);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    // The figures come first and the treasure after them, so where they overlap the smaller things
    // lie in front. The shadow has to be painted before all of them.
    drawEmoji(cr, "🕵️", w * 0.16, h * 0.48, h * 0.85);
    drawEmoji(cr, "🐈", w * 0.84, h * 0.62, h * 0.55);
    drawEmoji(cr, "🧰", w * 0.33, h * 0.80, h * 0.32);
    drawEmoji(cr, "🗝️", w * 0.66, h * 0.82, h * 0.28, 20);
    drawEmoji(cr, "💎", w * 0.5, h * 0.86, h * 0.22);
}

void progressBack(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    roundedRect(cr, 2, 2, w - 4, h - 4, h / 2 - 2);
    setColor(cr, {0.30, 0.16, 0.08});
    cairo_fill(cr);
    // The groove is inset by 8 and progressFill's bar by 10 on a canvas of the same size, so when
    // one is laid over the other a thin dark line of 2 points remains around the bar. Change the
    // two sizes and insets together.
    roundedRect(cr, 8, 8, w - 16, h - 16, h / 2 - 8);
    setColor(cr, {0.12, 0.06, 0.03});
    cairo_fill(cr);
}

void progressFill(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    roundedRect(cr, 10, 10, w - 20, h - 20, h / 2 - 10);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 10, 0, h - 10);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.75, 1.0, 0.45);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.20, 0.65, 0.15);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Slanted light stripes, 10 points wide and 28 apart, each leaning 12 points to the right from
    // bottom to top.
    for (double x = 10; x < w - 20; x += 28) {
        cairo_move_to(cr, x, h - 10);
        cairo_line_to(cr, x + 12, 10);
        cairo_line_to(cr, x + 22, 10);
        cairo_line_to(cr, x + 10, h - 10);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
        cairo_fill(cr);
    }
}

// --- Daily ---------------------------------------------------------------------------------------

// A calendar tile; the day number is drawn in its middle by the game.
void dayTile(Canvas& c, Rgb color, bool glow, std::string_view mark) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    if (glow) {
        cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
        // The halo is even up to 0.6 of the radius and fades out at the edge. It is painted before
        // the tile, which hides its inner part.
        cairo_pattern_add_color_stop_rgba(g, 0.6, 1, 0.95, 0.4, 0.9);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.9, 0.3, 0);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
    }
    // A glowing tile is drawn smaller, with a margin of 8 instead of 3, so the halo has room to
    // show around it on the same 88 point canvas.
    const double m = glow ? 8 : 3;
    roundedRect(cr, m, m + 6, w - 2 * m, h - 2 * m - 6, 12);
    setColor(cr, shade(color, 0.6));
    cairo_fill(cr);
    roundedRect(cr, m + 4, m + 10, w - 2 * m - 8, h - 2 * m - 14, 9);
    setColor(cr, mix(color, kWhite, 0.65));
    cairo_fill(cr);
    // The header strip in the full colour, over the paler sheet: 22 percent of the tile's height,
    // about 18 points on a tile without glow.
    roundedRect(cr, m + 4, m + 10, w - 2 * m - 8, (h - 2 * m) * 0.22, 9);
    setColor(cr, color);
    cairo_fill(cr);
    for (double x : {w * 0.33, w * 0.67}) {
        // The binding rings start at the margin, 6 points above the tile's top edge, so they stick
        // out over it.
        roundedRect(cr, x - 3, m, 6, 16, 3);
        setColor(cr, {0.3, 0.3, 0.3});
        cairo_fill(cr);
    }
    // An empty mark means a plain tile, where the middle stays free for the day number.
    if (!mark.empty()) drawEmoji(cr, mark, w / 2, h * 0.6, w * 0.5);
}

void rewardTile(Canvas& c, bool active) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // An inactive tile differs twice, by the grey here and by the bulb drawn at 0.45 opacity
    // below. Its geometry is the same, so the two pictures can replace each other without a shift.
    const Rgb color = active ? kGold : kGrey;
    roundedRect(cr, 4, 8, w - 8, h - 12, 18);
    setColor(cr, shade(color, 0.6));
    cairo_fill(cr);
    roundedRect(cr, 10, 14, w - 20, h - 24, 14);
    setColor(cr, mix(color, kWhite, 0.55));
    cairo_fill(cr);
    drawEmoji(cr, "💡", w / 2, h * 0.5, w * 0.5, 0, active ? 1.0 : 0.45);
}

void trophy(Canvas& c) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    cairo_save(cr);
    cairo_translate(cr, s / 2, s / 2);
    for (int i = 0; i < 16; ++i) {
        cairo_move_to(cr, 0, 0);
        // Sixteen rays, one every 22.5 degrees and each half that wide. There is no background, so
        // the gaps between them stay clear.
        cairo_arc(cr, 0, 0, s / 2, i * M_PI / 8, i * M_PI / 8 + M_PI / 16);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 0.9, 0.4, 0.35);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    drawEmoji(cr, "🏆", s / 2, s / 2, s * 0.62);
}

// --- List ----------------------------------------------------------------------------------------

std::vector<ScreenPicture> buildList() {
    std::vector<ScreenPicture> l;
    // Just records the picture with the function that paints it. Nothing is drawn until
    // makeScreens calls paint, so whatever a lambda captures must still be valid long after
    // buildList has returned.
    auto add = [&](std::string name, int w, int h, std::function<void(Canvas&)> paint) {
        l.push_back({std::move(name), w, h, std::move(paint)});
    };
    auto btn = [&](std::string name, int w, int h, Shape shape, Rgb color, std::string icon,
                   std::string label) {
        // Captures by value for that reason: the parameters die when btn returns. The icon and
        // label are std::string and not string_view so that the closure owns the text it later
        // hands to button as views.
        add(std::move(name), w, h, [=](Canvas& c) { button(c, shape, color, icon, label); });
    };
    auto title = [&](std::string name, int w, int h, Rgb color, std::string text) {
        add(std::move(name), w, h, [=](Canvas& c) { ribbon(c, color, text); });
    };

    // Play scene.
    // 2000 high: tall enough for the tallest phone windows (21:9 gives 1792 design points).
    add("Glimmet_VIEW_SCREEN__GAP_Bg.webp", 768, 2000, gapBackground);
    add("Velmora_panel.webp", 768, 260, trayPanel);
    btn("Setting_Pause.webp", 120, 120, Shape::Circle, kBlue, "⏸️", "Pause");
    btn("Skip_Level.webp", 210, 90, Shape::Pill, kOrange, "⏭️", "Skip");
    add("Setting_HInt.webp", 118, 118, hintButton);
    add("WrongSpotBG.webp", 200, 90, livesPlate);
    add("Wrong_Spot.webp", 80, 80, wrongSpot);
    // Placeholders: the tray icon's first picture (replaced at once) and the far-away probe.
    add("Dummy.webp", 4, 4, [](Canvas&) {});
    add("Moving.webp", 4, 4, [](Canvas&) {});
    add("black_bg.webp", 768, 1024, [](Canvas& c) {
        cairo_set_source_rgb(c.cr(), 0, 0, 0);
        cairo_paint(c.cr());
    });
    // The panel carries no words; its titles are separate ribbons in the two entries that follow.
    add("Pause_popup.webp", 500, 440, [](Canvas& c) { panel(c, kPurple); });
    title("Game-paused.webp", 440, 110, kBlue, "Game paused");
    title("Level-sompleted.webp", 440, 110, kGreen, "Level completed");
    btn("Setting_Retry.webp", 150, 150, Shape::Circle, kOrange, "🔄", "Retry");
    btn("Setting_Play_Button.webp", 170, 170, Shape::Circle, kGreen, "▶️", "Play");
    btn("Setting_Next.webp", 150, 150, Shape::Circle, kGreen, "⏩", "Next");
    btn("Setting_Menu.webp", 150, 150, Shape::Circle, kBlue, "🗂️", "Menu");
    add("Game_1.webp", 130, 130, [](Canvas& c) { gameLink(c, "🧩", "Puzzles", kOrange); });
    add("Game_2.webp", 130, 130, [](Canvas& c) { gameLink(c, "🃏", "Solitaire", kRed); });
    add("Game_3.webp", 130, 130, [](Canvas& c) { gameLink(c, "🎯", "Darts", kBlue); });
    add("Game_4.webp", 130, 130, [](Canvas& c) { gameLink(c, "🏝️", "Island", kGreen); });

    // Loading screen, main menu, settings column.
    add("MainScreen_BG_I_Pad_Size.webp", 768, 1024, [](Canvas& c) {
        backdrop(c, {0.45, 0.70, 0.95}, {0.95, 0.75, 0.50}, 101,
                 {"🔑", "🕰️", "🎩", "🧭", "💎", "🔍"});
    });
    for (int f = 1; f <= 4; ++f) {
        // The files count from 1 and the frames from 0. The loop variable is captured by value,
        // since it is gone by the time the picture is painted.
        add("Loading-" + std::to_string(f) + ".webp", 260, 260,
            [f](Canvas& c) { loadingFrame(c, f - 1); });
    }
    add("MainScreen_Char.webp", 700, 300, mainCharacter);
    btn("Multi_Button.webp", 120, 120, Shape::Circle, kBlue, "🌐", "Language");
    btn("DailyReward_Button.webp", 220, 220, Shape::Rounded, kGold, "🎁", "Daily Reward");
    btn("DailyChallenge_Button.webp", 220, 220, Shape::Rounded, kOrange, "📅", "Daily Challenge");
    // With no label, button draws the picture alone and larger: size 50.6 on this canvas instead
    // of 36.8 above a word.
    btn("Setting_Setting.webp", 92, 92, Shape::Circle, kBlue, "⚙️", "");
    // The on and off pictures share size, shape and word and differ in colour and icon, so
    // switching between them moves nothing.
    btn("Setting_VFX-On.webp", 92, 92, Shape::Circle, kGreen, "🔔", "Effects");
    btn("Setting_VFX-Off.webp", 92, 92, Shape::Circle, kGrey, "🔕", "Effects");
    btn("Setting_Sound-On.webp", 92, 92, Shape::Circle, kGreen, "🔊", "Music");
    btn("Setting_Sound-Off.webp", 92, 92, Shape::Circle, kGrey, "🔇", "Music");
    btn("Setting_MORE.webp", 92, 92, Shape::Circle, kPurple, "➕", "More");
    btn("Setting_Share.webp", 92, 92, Shape::Circle, kOrange, "📤", "Share");

    // Language popup and titles.
    add("popup.webp", 700, 880, [](Canvas& c) {
        panel(c, kBlue);
        // The heading is painted on its own canvas because ribbon fills the one it is given. It is
        // then copied over the panel, centred: (700 - 420) / 2 puts it at x 140. The daily popups
        // below do the same.
        Canvas head(420, 100);
        ribbon(head, kPurple, "Language");
        cairo_set_source_surface(c.cr(), head.surface(), (c.width() - 420) / 2.0, 34);
        cairo_paint(c.cr());
    });
    btn("PopUp_Close.webp", 100, 100, Shape::Circle, kRed, "✖️", "");
    for (int k = 1; k <= 11; ++k) {
        // The lambdas below keep a reference to the table row. That stays valid because kLanguages
        // lives as long as the program; a local copy of the row would not.
        const Language& lang = kLanguages[k - 1];
        add("Language_" + std::to_string(k) + ".webp", 260, 190,
            [&lang](Canvas& c) { languageButton(c, lang); });
        add("Language_title_" + std::to_string(k) + ".webp", 620, 260,
            [&lang](Canvas& c) { languageTitle(c, lang); });
    }

    // Theme selection and transitions.
    add("ThemeSelection_LevelScreen_BG.webp", 768, 1024, [](Canvas& c) {
        backdrop(c, {0.30, 0.20, 0.45}, {0.55, 0.35, 0.25}, 202,
                 {"🏺", "⚙️", "🧸", "🎪", "🔮", "🍎"});
    });
    for (int t = 1; t <= 16; ++t) {
        // The lambda keeps a reference into what themes() returns, so that container must outlive
        // the picture list and hold at least 16 themes.
        const Theme& theme = themes()[static_cast<std::size_t>(t - 1)];
        add("Velmora_Screen_Char_" + std::to_string(t) + ".webp", 240, 100,
            [&theme](Canvas& c) { themeTab(c, theme); });
    }
    btn("Previous_Button.webp", 170, 84, Shape::Pill, kBlue, "🏠", "Home");
    add("LevelScreen_BG_I-Pad-Size.webp", 768, 1024, [](Canvas& c) {
        backdrop(c, {0.25, 0.15, 0.40}, {0.45, 0.25, 0.55}, 303,
                 {"🔍", "🗝️", "⏳", "🧭", "💡", "🎩"});
    });
    add("Level_Change_Loading_Bar_Back.webp", 488, 60, progressBack);
    add("Level_Change_Loadnig_line_inside.webp", 488, 60, progressFill);

    // Daily challenge.
    add("DailyChallenge_Popup.webp", 640, 760, [](Canvas& c) {
        panel(c, kOrange);
        Canvas head(480, 100);
        ribbon(head, kRed, "Daily Challenge");
        cairo_set_source_surface(c.cr(), head.surface(), (c.width() - 480) / 2.0, 34);
        cairo_paint(c.cr());
    });
    add("DailyChallenge_Day_1.webp", 88, 88, [](Canvas& c) { dayTile(c, kBlue, false, ""); });
    add("DailyChallenge_Day_grayscale.webp", 88, 88,
        [](Canvas& c) { dayTile(c, kGrey, false, ""); });
    add("DailyChallenge_Current_Day_Effect.webp", 88, 88,
        [](Canvas& c) { dayTile(c, kGold, true, ""); });
    add("DailyChallenge_Current_Day_Complete.webp", 88, 88,
        [](Canvas& c) { dayTile(c, kGreen, false, "✅"); });
    // With no icon, the word is centred and gets 82 percent of the width, about 180 of 220 points.
    btn("DailyChallenge_Cancel.webp", 220, 84, Shape::Pill, kRed, "", "Close");
    add("DailyChallenge_ViewComplete_BG.webp", 768, 1024, [](Canvas& c) {
        backdrop(c, {0.15, 0.05, 0.30}, {0.35, 0.10, 0.45}, 404, {"🎉", "⭐", "🎊", "✨"});
    });
    title("DailyChallenge_ViewComplete_Congratulations.webp", 620, 140, kGold, "Congratulations!");
    add("DailyChallenge_ViewComplete_WinningTrophy.webp", 320, 320, trophy);
    btn("DailyChallenge_ViewComplete_Next.webp", 280, 100, Shape::Pill, kGreen, "⏩", "Next");
    btn("DailyChallenge_ViewComplete_Back.webp", 280, 100, Shape::Pill, kBlue, "🏠", "Back");

    // Daily reward.
    add("DailyReward_Popup.webp", 680, 520, [](Canvas& c) {
        panel(c, kGold);
        Canvas head(440, 100);
        ribbon(head, kOrange, "Daily Reward");
        cairo_set_source_surface(c.cr(), head.surface(), (c.width() - 440) / 2.0, 30);
        cairo_paint(c.cr());
    });
    add("DailyReward_Day_1.webp", 116, 150, [](Canvas& c) { rewardTile(c, true); });
    add("DailyReward_Day_grayscale.webp", 116, 150, [](Canvas& c) { rewardTile(c, false); });
    btn("DailyReward_Claim_Button.webp", 280, 100, Shape::Pill, kGreen, "🎁", "Claim");

    // Out-of-lives and get-hints popups.
    // Shown at (1.0, 1.3): 560 x 832, so the restart button 400 below the centre still sits on it.
    add("image_WrongTap_Over_Popup.webp", 560, 640, [](Canvas& c) { panel(c, kRed); });
    title("image_WrongTap_Over_Title.webp", 480, 110, kRed, "Out of lives!");
    btn("image_WrongTap_Over_Video.webp", 400, 120, Shape::Pill, kGreen, "🎬", "Watch: +3 lives");
    btn("image_WrongTap_Over_Restart.webp", 300, 100, Shape::Pill, kOrange, "🔄", "Restart");
    title("image_Get_Hints_Inapp_Title.webp", 480, 110, kPurple, "Get hints");
    btn("image_Get_Hints_Inapp_Video.webp", 400, 120, Shape::Pill, kGreen, "🎬", "Watch: +3 hints");
    btn("image_Get_Hints_Inapp_Close.webp", 300, 100, Shape::Pill, kRed, "", "Close");
    return l;
}

}  // namespace

// The list is built on the first call and shared from then on. The workers run several slices at
// the same time; C++ makes the others wait while one thread initialises a function-local static,
// and afterwards the list is only read.
const std::vector<ScreenPicture>& screenPictures() {
    static const std::vector<ScreenPicture> kList = buildList();
    return kList;
}

std::string makeScreens(Pack& pack, int slice) {
    const auto& list = screenPictures();
    // Takes every sixth picture from its own start: slice 2 paints entries 2, 8, 14 and so on.
    // Slices 0 to 5 together cover the list exactly once, and neighbouring entries, often of
    // similar size, are spread over different jobs. A slice outside that range would paint
    // pictures twice or run past the list.
    for (std::size_t i = static_cast<std::size_t>(slice); i < list.size(); i += kScreenSlices) {
        const ScreenPicture& p = list[i];
        Canvas c(p.width, p.height);
        p.paint(c);
        const auto bytes = encodeWebp(c.surface(), 88);
        // The first failure ends the slice and names the picture. Files already written stay in
        // the directory, but main then stops before it writes the completion mark.
        if (bytes.empty()) return "could not encode " + p.name;
        if (!pack.write(p.name, bytes)) return "could not write " + p.name;
    }
    return {};
}

}  // namespace assets

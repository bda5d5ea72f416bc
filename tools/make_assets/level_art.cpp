/*
 * Plans, paints, measures and stores the pictures of one level with cairo. planLevel turns a
 * layout record into a LevelPlan, whose item list is in paint order: far things, look-alikes, back
 * clutter, front clutter. paintLevel draws the backdrop with those items, and each of the ten
 * objects on a picture of its own, first at the dense scale and then halved. The objects are
 * absent from the level picture itself, so both painters must place things by the same plan
 * coordinates. makeLevel runs plan, paint and encode in that order, and measureLevel puts the
 * pieces back together to judge how well each object hides.
 */
#include "level_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "pack.h"
#include "rng.h"

namespace assets {
namespace {

// A centre and a square size around it. For an object the size is the side of its picture; for
// clutter noted while planning it is the ink size.
struct Spot {
    double x, y;  // picture pixels, y down
    double size;
};

// Where on the picture an object offset lies (offsets grow upwards, pixels downwards).
Spot objectSpot(const Offset& o, int side) {
    // An offset of (-294, 339) lands 294 pixels left of the picture's centre and 339 above it,
    // hence the minus on dy.
    return {kLevelPictureWidth / 2.0 + o.dx, kLevelPictureHeight / 2.0 - o.dy,
            static_cast<double>(side)};
}

// The patterns take different numbers of draws from rng, and the pools of light come after them
// from the same stream, so a draw added to a pattern also moves that picture's lights.
void paintBackdrop(cairo_t* cr, const Theme& theme, int pattern, Rng& rng) {
    const double w = kLevelPictureWidth, h = kLevelPictureHeight;
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, 0, h);
    const Rgb top = mix(theme.floor, theme.glow, 0.25);
    const Rgb bottom = shade(theme.floor, 0.72);
    cairo_pattern_add_color_stop_rgb(grad, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(grad, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, grad);
    cairo_paint(cr);
    cairo_pattern_destroy(grad);

    const Rgb line = shade(theme.accent, 0.8);
    switch (pattern) {
        case 0: {  // shelves on a panelled wall
            // Panels repeat every 96 pixels but fill 88, which leaves an 8 pixel gap where the
            // gradient shows through.
            for (double x = 0; x < w; x += 96) {
                setColor(cr, shade(theme.floor, 0.9 + 0.1 * rng.unit()), 0.5);
                cairo_rectangle(cr, x + 4, 0, 88, h);
                cairo_fill(cr);
            }
            // The shadow goes first because the board overlaps it: the board covers y to y + 20
            // and the shadow y + 18 to y + 32, so 12 pixels of shadow show below.
            for (double y = 120; y < h; y += 150) {
                setColor(cr, {0, 0, 0}, 0.25);
                cairo_rectangle(cr, 0, y + 18, w, 14);
                cairo_fill(cr);
                setColor(cr, theme.accent);
                cairo_rectangle(cr, 0, y, w, 20);
                cairo_fill(cr);
                setColor(cr, mix(theme.accent, theme.glow, 0.35));
                cairo_rectangle(cr, 0, y, w, 4);
                cairo_fill(cr);
            }
            break;
        }
        case 1: {  // wooden planks
            double x = 0;
            while (x < w) {
                // The width must stay above zero for the loop to end, and above 16 for the grain's
                // range of 8 to pw - 8 to hold. The last plank may run past the right edge, where
                // the surface cuts it.
                const double pw = rng.real(60, 110);
                setColor(cr, shade(theme.floor, rng.real(0.82, 1.08)), 0.6);
                cairo_rectangle(cr, x, 0, pw, h);
                cairo_fill(cr);
                setColor(cr, line, 0.7);
                cairo_set_line_width(cr, 3);
                cairo_move_to(cr, x, 0);
                cairo_line_to(cr, x, h);
                cairo_stroke(cr);
                for (int k = 0; k < 3; ++k) {
                    setColor(cr, line, 0.35);
                    cairo_set_line_width(cr, 1.5);
                    // The grain starts and ends at gx, and control points up to 10 aside bend it
                    // by at most 7.5 (three quarters of 10), so the 8 pixel margin keeps its
                    // centre line on the plank.
                    const double gx = x + rng.real(8, pw - 8);
                    cairo_move_to(cr, gx, 0);
                    cairo_curve_to(cr, gx + rng.real(-10, 10), h * 0.3, gx + rng.real(-10, 10),
                                   h * 0.6, gx, h);
                    cairo_stroke(cr);
                }
                x += pw;
            }
            break;
        }
        case 2: {  // tiles
            const double t = 64;
            for (double y = 0; y < h; y += t) {
                for (double x = 0; x < w; x += t) {
                    // Column and row numbers are added, so neighbours differ: tile (1, 0) sums to
                    // 1 and is dark, (1, 1) sums to 2 and is light.
                    const bool odd = (static_cast<int>(x / t) + static_cast<int>(y / t)) % 2 != 0;
                    setColor(cr, odd ? shade(theme.floor, 0.9) : mix(theme.floor, theme.glow, 0.3),
                             0.7);
                    cairo_rectangle(cr, x + 1.5, y + 1.5, t - 3, t - 3);
                    cairo_fill(cr);
                }
            }
            break;
        }
        case 3: {  // bricks or stone blocks
            const double bh = 46;
            int row = 0;
            for (double y = 0; y < h; y += bh, ++row) {
                // Odd rows shift by half of the 90 pixel brick pitch. Starting at -45 rather than
                // 45 fills the left edge with half a brick.
                const double off = (row % 2) != 0 ? 45 : 0;
                for (double x = -off; x < w; x += 90) {
                    setColor(cr, shade(theme.floor, rng.real(0.75, 1.05)));
                    roundedRect(cr, x + 2, y + 2, 86, bh - 4, 5);
                    cairo_fill(cr);
                }
            }
            break;
        }
        // Also takes pattern 4, the last of the five that daily levels go through.
        default: {  // wallpaper stripes with dots
            for (double x = 0; x < w; x += 64) {
                setColor(cr, mix(theme.accent, theme.floor, 0.55), 0.55);
                cairo_rectangle(cr, x, 0, 26, h);
                cairo_fill(cr);
            }
            for (int k = 0; k < 90; ++k) {
                setColor(cr, theme.glow, 0.25);
                cairo_arc(cr, rng.real(0, w), rng.real(0, h), rng.real(3, 8), 0, 2 * M_PI);
                cairo_fill(cr);
            }
            break;
        }
    }
    // Soft pools of light.
    for (int k = 0; k < 4; ++k) {
        const double cx = rng.real(0, w), cy = rng.real(0, h), r = rng.real(140, 300);
        cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
        // Both stops share one colour and just the alpha falls, to zero at radius r. The corners
        // of the filled square lie beyond r and take that last stop, so no square outline shows.
        cairo_pattern_add_color_stop_rgba(glow, 0, theme.glow.r, theme.glow.g, theme.glow.b, 0.35);
        cairo_pattern_add_color_stop_rgba(glow, 1, theme.glow.r, theme.glow.g, theme.glow.b, 0);
        cairo_set_source(cr, glow);
        // Only the circle is touched: painting the whole picture four times was the slowest step.
        cairo_rectangle(cr, cx - r, cy - r, 2 * r, 2 * r);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
}

// Darkened edges, drawn as four edge bands rather than one picture-wide radial gradient.
void paintVignette(cairo_t* cr) {
    // Bands overlap in the corners and darken them twice: 1 - 0.72 * 0.72 gives about 0.48 at the
    // very corner against 0.28 along an edge. The coordinates are those of the whole picture, so
    // the object pictures can call this too and get the shade of their own place.
    const double w = kLevelPictureWidth, h = kLevelPictureHeight, band = 140;
    struct Edge {
        double x0, y0, x1, y1;  // gradient from the edge (dark) inwards (clear)
        double rx, ry, rw, rh;  // area
    };
    // Top, bottom, left and right. Each gradient line starts on the picture's border, so for the
    // bottom and right bands it runs backwards, from h or w inwards.
    const Edge edges[4] = {{0, 0, 0, band, 0, 0, w, band},
                           {0, h, 0, h - band, 0, h - band, w, band},
                           {0, 0, band, 0, 0, 0, band, h},
                           {w, 0, w - band, 0, w - band, 0, band, h}};
    for (const Edge& e : edges) {
        cairo_pattern_t* g = cairo_pattern_create_linear(e.x0, e.y0, e.x1, e.y1);
        cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.28);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
        cairo_set_source(cr, g);
        cairo_rectangle(cr, e.rx, e.ry, e.rw, e.rh);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
}

// Distance on the larger axis, the right measure for upright squares: two of sides s and t are
// clear of each other once it reaches (s + t) / 2. Centres 60 apart across and 90 down are 90
// apart here.
double chebyshev(double ax, double ay, double bx, double by) {
    return std::max(std::abs(ax - bx), std::abs(ay - by));
}

// Where object k's centre lies on the picture.
Spot objectPlace(const LevelPlan& plan, std::size_t k) {
    // Record entry k and object k belong together by index, and planLevel must have set the side
    // before this is called.
    return objectSpot(plan.record[k], plan.objects[k].side);
}

// The larger side of the box around a thing of ink size `ink` turned by `turn` degrees.
double turnedBox(double ink, double turn) {
    // Ink 80 turned by 30 degrees needs 80 * (0.866 + 0.5), about 109. The result grows in
    // proportion to the ink, so turnedBox(1, turn) is the factor for that turn.
    const double a = std::abs(turn) * M_PI / 180.0;
    return ink * (std::abs(std::cos(a)) + std::abs(std::sin(a)));
}

void paintItem(cairo_t* cr, const SceneItem& item) {
    if (item.shadow) {
        // A soft shadow grounds each thing on the backdrop.
        cairo_save(cr);
        // A unit circle squashed into an ellipse: a thing of size 100 gets a shadow 84 wide and 24
        // high, centred 42 below its middle and 4 to the right.
        cairo_translate(cr, item.x + 4, item.y + item.size * 0.42);
        cairo_scale(cr, item.size * 0.42, item.size * 0.12);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // Restoring before the fill is fine because cairo keeps the path outside the saved state,
        // with the points already scaled. It also keeps the squashed matrix away from drawEmoji
        // below.
        cairo_restore(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.18 * item.alpha);
        cairo_fill(cr);
    }
    drawEmoji(cr, item.thing, item.x, item.y, item.size, item.turn, item.alpha, item.look);
}

// Coverage (0..1) of a square of `side` points around (cx, cy), one value a point, by what
// `paint` draws there.
template <class Paint>
std::vector<float> coverage(double cx, double cy, int side, Paint&& paint) {
    // `paint` works in picture coordinates; the translation brings (cx, cy) to the middle of a
    // small canvas, so the cost depends on the side and not on the whole picture.
    Canvas c(side, side);
    cairo_translate(c.cr(), side / 2.0 - cx, side / 2.0 - cy);
    paint(c.cr());
    // Cairo may hold back drawing, so the surface must be flushed before its bytes are read.
    cairo_surface_flush(c.surface());
    const int stride = cairo_image_surface_get_stride(c.surface());
    const unsigned char* data = cairo_image_surface_get_data(c.surface());
    std::vector<float> out(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y) {
        // Rows are found by the stride, which may be wider than the row's pixels. The alpha is the
        // top byte of each 32-bit pixel.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < side; ++x)
            out[static_cast<std::size_t>(y * side + x)] =
                static_cast<float>((row[x] >> 24) / 255.0);
    }
    return out;
}

// What covers an object so far, to keep the clutter over it within a share of its ink.
struct Cover {
    // Coverage of the object alone and of all clutter accepted over it, both side * side values
    // row by row. inkSum must equal the sum of ink, or the shares come out wrong.
    std::vector<float> ink, over;
    double inkSum = 0;
    // Share of the ink hidden now, or with `more` laid on top as well, without changing anything.
    // Layers combine by what they let through: two that each cover 0.5 of a point cover 1 - 0.5 *
    // 0.5 = 0.75 of it. Points without ink add nothing, and an object with no ink at all gives 0.
    double share(const std::vector<float>* more) const {
        double hidden = 0;
        for (std::size_t i = 0; i < ink.size(); ++i) {
            const double o = more ? 1 - (1 - over[i]) * (1 - (*more)[i]) : over[i];
            hidden += ink[i] * o;
        }
        return inkSum > 0 ? hidden / inkSum : 0;
    }
};

}  // namespace

// Levels count from 1. In a regular theme level 1 gives 0, level 16 gives 15/29 or about 0.52, and
// level 30 gives 1. A negative theme stands for the daily levels, which repeat 0.3, 0.5, 0.7.
double levelDifficulty(int theme, int level) {
    // A day's three daily levels climb through the middle of a theme's ramp.
    if (theme < 0) return 0.3 + 0.2 * ((level - 1) % 3);
    return std::clamp((level - 1) / static_cast<double>(kLevelsPerTheme - 1), 0.0, 1.0);
}

// Makes every choice about the level's things from one random stream, layer by layer, so a draw
// added or removed anywhere changes all that follows it. Theme is an index from 0, or negative for
// a daily level; level counts from 1. The pool must hold at least ten things, since the first ten
// become the objects.
LevelPlan planLevel(const Layout& layout, int theme, int level) {
    LevelPlan plan;
    plan.level = level;
    // Adding 2 keeps the key positive for theme -1, which gets 1 while theme 0 gets 2, so daily
    // and regular levels of one number draw different streams.
    Rng rng = Rng::forKey(kSeed, 0x504C414Eull, static_cast<std::uint64_t>(theme + 2),
                          static_cast<std::uint64_t>(level));
    std::vector<std::string_view> pool;
    if (theme >= 0) {
        plan.theme = &themes()[static_cast<std::size_t>(theme)];
        plan.prefix = std::string(plan.theme->key);
        plan.record =
            layout.regular[static_cast<std::size_t>(theme)][static_cast<std::size_t>(level - 1)];
        plan.pattern = plan.theme->pattern;
        pool = plan.theme->things;
    } else {
        plan.theme = &dailyTheme();
        plan.prefix = std::string(dailyTheme().key);
        plan.record = layout.daily[static_cast<std::size_t>(level - 1)];
        // Each daily level borrows the things of one regular theme besides its own.
        const Theme& guest = themes()[static_cast<std::size_t>((level - 1) % 16)];
        // Daily levels step through the five backdrops: level 5 gets pattern 4 and level 6 starts
        // again at 0.
        plan.pattern = (level - 1) % 5;
        pool = dailyTheme().things;
        // Every second thing of the guest theme joins, so the daily theme's own things keep more
        // weight in the pool.
        for (std::size_t i = 0; i < guest.things.size(); i += 2) pool.push_back(guest.things[i]);
        // The two themes may share a thing, and a double could then be both an object and clutter,
        // or two objects. std::unique drops neighbours alone, so the sort has to come first.
        std::sort(pool.begin(), pool.end());
        pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    }
    const double d = levelDifficulty(theme, level);
    plan.difficulty = d;
    // One tint for the clutter and the objects, rising from 0.04 to 0.30 with the difficulty. If
    // they differed, the objects would stand out by their light.
    plan.light = EmojiLook{0, plan.theme->glow, 0.04 + 0.26 * d};
    // Shuffle, take ten objects; the rest (never one of the objects as it is) are the clutter.
    for (std::size_t i = pool.size() - 1; i > 0; --i) {
        // A Fisher-Yates shuffle from the back: place i swaps with a place from 0 to i, itself
        // included.
        std::swap(pool[i], pool[static_cast<std::size_t>(rng.range(0, static_cast<int>(i)))]);
    }
    // Smaller and more turned towards the end of a theme; level 1 stands upright at full size.
    const double maxTurn = d < 0.05 ? 0.0 : 10 + 35 * d;
    for (std::size_t k = 0; k < 10; ++k) {
        ObjectLookOn& o = plan.objects[k];
        o.thing = pool[k];
        // Whole sizes from 82 to 100 at difficulty 0 shrink to between 50.8 and 62 at difficulty
        // 1.
        o.ink = rng.range(82, 100) * (1 - 0.38 * d);
        o.turn = maxTurn > 0 ? rng.real(-maxTurn, maxTurn) : 0.0;
        const double room = kMaxObjectSide - 8.0;
        // Shrinks an object whose turned box would outgrow its picture. On daily level 2
        // (difficulty 0.5) a draw of 100 gives ink 81; turned by 27.5 degrees that needs about
        // 109, over the room of 102, so the ink falls to about 75.6.
        if (turnedBox(o.ink, o.turn) > room) o.ink = room / turnedBox(1, o.turn);
        // The 8 extra points leave a margin around the turned box. Ink 50.8 standing upright would
        // give 51 + 8 = 59 and is raised to 70. The upper clamp matters for the layout, which
        // spaces centres by 120 on the belief that no picture is wider than 110.
        o.side = std::clamp(static_cast<int>(std::ceil(turnedBox(o.ink, o.turn))) + 8,
                            kMinObjectSide, kMaxObjectSide);
    }
    // What the shuffle left over, then the theme's own clutter. pick() draws from this list, so it
    // must not be empty.
    std::vector<std::string_view> decoys(pool.begin() + 10, pool.end());
    for (std::string_view c : plan.theme->clutter) decoys.push_back(c);
    auto pick = [&]() {
        return decoys[static_cast<std::size_t>(rng.range(0, static_cast<int>(decoys.size()) - 1))];
    };
    const auto inside = [](double x, double y, double margin) {
        return x >= margin && y >= margin && x <= kLevelPictureWidth - margin &&
               y <= kLevelPictureHeight - margin;
    };
    std::array<Spot, 10> spots{};
    for (std::size_t k = 0; k < 10; ++k) spots[k] = objectPlace(plan, k);

    // Far layer: large, faded things that give depth.
    const int far = 14 + static_cast<int>(std::lround(6 * d));
    for (int k = 0; k < far; ++k) {
        // Braced values are evaluated left to right, which fixes the order of the draws. The two
        // closing flags are shadow and front. Far things may lie behind objects and are not noted
        // in `placed`, so later layers ignore them.
        SceneItem item{pick(),
                       rng.real(0, kLevelPictureWidth),
                       rng.real(0, kLevelPictureHeight),
                       rng.real(120, 190),
                       rng.real(-25, 25),
                       0.35,
                       plan.light,
                       false,
                       false};
        plan.items.push_back(item);
    }

    // Look-alikes beside each object, more of them later in a theme: the object's own thing in
    // other colours, and the clutter thing nearest to its colours. Never the object as it is.
    const int lookAlikes = static_cast<int>(std::lround(4 * d));
    // Holds look-alikes first and back clutter later, so the dense back layer keeps some distance
    // from the look-alikes already set.
    std::vector<Spot> placed;
    for (std::size_t k = 0; k < 10 && lookAlikes > 0; ++k) {
        const ObjectLookOn& o = plan.objects[k];
        const EmojiSignature& own = emojiSignature(o.thing);
        // Hue turns that really change this thing's colours. One that barely reacts to a turn may
        // leave the list empty, and its look-alikes then come from byColour.
        std::vector<int> hues;
        for (int hue : {120, 240, 180, 60, 300})
            if (colourLikeness(own, emojiSignature(o.thing, hue)) < 0.5) hues.push_back(hue);
        // Likeness is negated so that an ascending sort puts the nearest colours first; equal
        // values fall back to the order of the names, which keeps the result repeatable.
        std::vector<std::pair<double, std::string_view>> byColour;
        for (std::string_view t : decoys)
            byColour.emplace_back(-colourLikeness(own, emojiSignature(t)), t);
        std::sort(byColour.begin(), byColour.end());
        int made = 0;
        // Places are tried at random and may run out, so an object can end with fewer look-alikes
        // than asked. The radius is 0.95 to 1.85 times the ink, close by but not on top of the
        // object.
        for (int attempt = 0; attempt < 240 && made < lookAlikes; ++attempt) {
            const double size = o.ink * rng.real(0.85, 1.15);
            const double a = rng.real(0, 2 * M_PI), r = o.ink * rng.real(0.95, 1.85);
            const double x = spots[k].x + std::cos(a) * r, y = spots[k].y + std::sin(a) * r;
            if (!inside(x, y, size * 0.3)) continue;
            // Off the other objects' places (a crowded corner takes a closer fit later on).
            const double room = attempt < 120 ? 0.5 : 0.3;
            // With another object's side of 110 and a size of 90, the first 120 attempts need more
            // than 100 between the centres and the later ones more than 60. The object's own place
            // is skipped, as the radius already sets that distance.
            bool clear = true;
            for (std::size_t j = 0; j < 10 && clear; ++j)
                clear = j == k || chebyshev(x, y, spots[j].x, spots[j].y) >
                                      (plan.objects[j].side + size) * room;
            for (const Spot& p : placed) clear = clear && chebyshev(x, y, p.x, p.y) > size * 0.6;
            if (!clear) continue;
            SceneItem item{
                o.thing, x,          y,    size, maxTurn > 0 ? rng.real(-maxTurn, maxTurn) : 0.0,
                1.0,     plan.light, true, false};
            // The kinds alternate: 0 and 2 are recoloured copies with the first and second usable
            // hue, 1 and 3 are other things of near colour. When one list is empty the other fills
            // every turn.
            const bool recolour = !hues.empty() && (made % 2 == 0 || byColour.empty());
            if (recolour) {
                item.look.hue = hues[static_cast<std::size_t>(made / 2) % hues.size()];
            } else if (!byColour.empty()) {
                // One of the three nearest in colour, or fewer if the list is shorter, so
                // neighbouring look-alikes need not all be the same thing.
                item.thing =
                    byColour[static_cast<std::size_t>(rng.range(
                                 0, std::min<int>(2, static_cast<int>(byColour.size()) - 1)))]
                        .second;
            } else {
                // Neither list offers anything, so further attempts for this object would be
                // wasted.
                break;
            }
            plan.items.push_back(item);
            placed.push_back({x, y, size});
            ++made;
        }
    }

    // Back layer: dense, overlapping clutter of the objects' size everywhere; early levels leave
    // a little room around each object, late ones put clutter right behind it.
    const double meanInk = 91 * (1 - 0.25 * d);
    // Distance kept from objects, as a part of the two sizes added. At difficulty 0 a side of 100
    // and a size of 90 must be 79.8 apart; at difficulty 1 the limit is zero and clutter may sit
    // right behind an object.
    const double clearance = 0.42 * (1 - d);
    const int back = 85 + static_cast<int>(std::lround(95 * d));
    const double upright = 0.45 * (1 - d);
    int backPlaced = 0;
    // From 85 to 180 things are wanted, but the attempts are capped, so a crowded picture may
    // settle for fewer instead of looping on.
    for (int attempt = 0; attempt < 3000 && backPlaced < back; ++attempt) {
        const double size = meanInk * rng.real(0.6, 1.15);
        const double x = rng.real(6, kLevelPictureWidth - 6),
                     y = rng.real(6, kLevelPictureHeight - 6);
        bool ok = true;
        for (std::size_t k = 0; k < 10 && ok; ++k)
            ok = chebyshev(x, y, spots[k].x, spots[k].y) >= (spots[k].size + size) * clearance;
        // Two things of size 90 need 54 between centres, well under the 90 at which they would
        // merely touch, so the layer overlaps without piling up on one point.
        for (const Spot& p : placed) ok = ok && chebyshev(x, y, p.x, p.y) >= (p.size + size) * 0.3;
        if (!ok) continue;
        const double turn = rng.chance(upright) ? 0.0 : rng.real(-1, 1) * (18 + 25 * d);
        plan.items.push_back({pick(), x, y, size, turn, 1.0, plan.light, true, false});
        placed.push_back({x, y, size});
        ++backPlaced;
    }

    // Front layer: clutter over the objects' edges (each object's share under it kept small, so
    // it stays recognisable and its tray icon with it) and over the rest of the picture.
    const double cap = d < 0.12 ? 0.0 : 0.06 + 0.19 * d;
    // One record for each object, filled before any front clutter is tried and updated with every
    // item accepted. The cap they are held to is zero below difficulty 0.12, which is levels 1 to
    // 4 of a regular theme, and climbs to 0.25 at level 30.
    std::array<Cover, 10> covers;
    for (std::size_t k = 0; k < 10; ++k) {
        const ObjectLookOn& o = plan.objects[k];
        // The bare object without its shadow, so the cap is a share of what the player has to
        // recognise.
        covers[k].ink = coverage(spots[k].x, spots[k].y, o.side, [&](cairo_t* cr) {
            drawEmoji(cr, o.thing, spots[k].x, spots[k].y, o.ink, o.turn);
        });
        covers[k].over.assign(covers[k].ink.size(), 0.0f);
        for (float v : covers[k].ink) covers[k].inkSum += v;
    }
    // Adds the item if every object it reaches stays within the cap, and reports whether it did.
    // All objects are checked before any cover is changed: an item over two objects may pass the
    // first and fail the second, and must then leave no trace in either.
    auto tryFront = [&](const SceneItem& item) {
        std::vector<std::pair<std::size_t, std::vector<float>>> touched;
        for (std::size_t k = 0; k < 10; ++k) {
            // Half of both boxes plus 8 for the shadow, which for an upright thing of size 100
            // ends 54 below its centre and not 50. paintObjectPicture uses the same test; if the
            // two drift apart, the cover counted here no longer matches the cover drawn there.
            const double reach = (plan.objects[k].side + turnedBox(item.size, item.turn)) / 2.0 + 8;
            if (chebyshev(item.x, item.y, spots[k].x, spots[k].y) >= reach) continue;
            // With no cover allowed, an item within reach is refused without drawing it.
            if (cap <= 0) return false;
            std::vector<float> over = coverage(spots[k].x, spots[k].y, plan.objects[k].side,
                                               [&](cairo_t* cr) { paintItem(cr, item); });
            // The share includes all clutter accepted earlier, so the cap holds for the total and
            // not for each item.
            if (covers[k].share(&over) > cap) return false;
            touched.emplace_back(k, std::move(over));
        }
        // Keeps the trial coverage with the same rule that share() used to test it.
        for (auto& [k, over] : touched)
            for (std::size_t i = 0; i < over.size(); ++i)
                covers[k].over[i] = 1 - (1 - covers[k].over[i]) * (1 - over[i]);
        plan.items.push_back(item);
        return true;
    };
    // Wanted pieces over each object's edge: none below 0.12, one below 0.5, two from there on. A
    // refused piece costs one of the 14 attempts, so an object may get fewer.
    const int edges = d < 0.12 ? 0 : (d < 0.5 ? 1 : 2);
    for (std::size_t k = 0; k < 10; ++k) {
        int made = 0;
        for (int attempt = 0; attempt < 14 && made < edges; ++attempt) {
            const double size = meanInk * rng.real(0.6, 1.0);
            const double a = rng.real(0, 2 * M_PI);
            // Two things of size 60 would touch at 60 between centres; this puts them about 43 to
            // 57 apart, so the piece bites into the edge and leaves the middle free.
            const double r = (plan.objects[k].ink + size) / 2 * rng.real(0.72, 0.95);
            SceneItem item{pick(),
                           spots[k].x + std::cos(a) * r,
                           spots[k].y + std::sin(a) * r,
                           size,
                           rng.real(-1, 1) * (18 + 25 * d),
                           1.0,
                           plan.light,
                           true,
                           true};
            if (tryFront(item)) ++made;
        }
    }
    const int front = 10 + static_cast<int>(std::lround(25 * d));
    int frontPlaced = 0;
    // Scattered over the whole picture and still held to the cap, as each item goes through
    // tryFront.
    for (int attempt = 0; attempt < 400 && frontPlaced < front; ++attempt) {
        const double size = meanInk * rng.real(0.6, 1.1);
        SceneItem item{pick(),
                       rng.real(6, kLevelPictureWidth - 6),
                       rng.real(6, kLevelPictureHeight - 6),
                       size,
                       rng.chance(upright) ? 0.0 : rng.real(-1, 1) * (18 + 25 * d),
                       1.0,
                       plan.light,
                       true,
                       true};
        if (tryFront(item)) ++frontPlaced;
    }
    // Taken after the last front item, so it is the final figure that measureLevel reports.
    for (std::size_t k = 0; k < 10; ++k) plan.objects[k].covered = covers[k].share(nullptr);
    return plan;
}

// Draws in picture points, so the caller must have scaled the context already, as paintLevel does.
void paintLevelPicture(Canvas& canvas, const LevelPlan& plan) {
    cairo_t* cr = canvas.cr();
    // A stream of its own, apart from the one planLevel used, so a change in the planning draws
    // leaves the backdrop's draws as they were.
    Rng rng = Rng::forKey(kSeed, 0x504943ull, hashKey(plan.prefix.data(), plan.prefix.size()),
                          static_cast<std::uint64_t>(plan.level));
    // Backdrop, items in list order, then the edge darkening over everything; another order would
    // change what covers what.
    paintBackdrop(cr, *plan.theme, plan.pattern, rng);
    // No shadow under the objects: each object picture carries its own, so nothing of a found
    // object stays behind when it flies to the tray.
    for (const SceneItem& item : plan.items) paintItem(cr, item);
    paintVignette(cr);
}

// Paints object k as it looks at its place in the scene, including the front clutter over it. That
// clutter is on the level picture too, but the object is laid on top of that picture and would
// hide it. Unlike paintLevelPicture it sets its own scale.
void paintObjectPicture(Canvas& canvas, const LevelPlan& plan, std::size_t k) {
    cairo_t* cr = canvas.cr();
    const ObjectLookOn& o = plan.objects[k];
    const Spot at = objectPlace(plan, k);
    cairo_save(cr);
    // Picture points, so the object and whatever lies over it land as in the scene.
    cairo_scale(cr, static_cast<double>(canvas.width()) / o.side,
                static_cast<double>(canvas.height()) / o.side);
    // Comes after the scale, so the shift is counted in picture points; it puts the object's
    // centre in the middle of the canvas.
    cairo_translate(cr, o.side / 2.0 - at.x, o.side / 2.0 - at.y);
    // The shadow the clutter has, inside the picture so that it travels with the object.
    SceneItem self{o.thing, at.x, at.y, o.ink, o.turn, 1.0, plan.light, true, false};
    paintItem(cr, self);
    // The picture's edge darkening, on the object's own pixels only.
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    // The atop operator colours what is already painted and keeps its alpha, so the clear part of
    // the square stays clear. The normal operator must be back before the clutter is drawn.
    paintVignette(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // The clutter over its edges, cut to its ink.
    bool covered = false;
    // The group opens at the first front item within reach and is closed below under the same
    // flag, so pushes and pops stay in pairs even when nothing covers the object.
    for (const SceneItem& item : plan.items) {
        if (!item.front) continue;
        const double reach = (o.side + turnedBox(item.size, item.turn)) / 2.0 + 8;
        if (chebyshev(item.x, item.y, at.x, at.y) >= reach) continue;
        if (!covered) cairo_push_group(cr);
        covered = true;
        paintItem(cr, item);
    }
    if (covered) {
        paintVignette(cr);
        cairo_pattern_t* over = cairo_pop_group(cr);
        // A second group holds the object's bare shape, used for its alpha alone. Masking with it
        // keeps the clutter from spilling past the object's outline, where the level picture
        // already shows it.
        cairo_push_group(cr);
        drawEmoji(cr, o.thing, at.x, at.y, o.ink, o.turn);
        cairo_pattern_t* ink = cairo_pop_group(cr);
        cairo_set_source(cr, over);
        cairo_mask(cr, ink);
        // A popped group belongs to the caller, so both patterns are released here.
        cairo_pattern_destroy(ink);
        cairo_pattern_destroy(over);
    }
    cairo_restore(cr);
}

namespace {

struct Lab {
    double l, a, b;
};

// Expects sRGB values from 0 to 1 and measures against the D65 white, so pure white comes out near
// l = 100 with a and b near 0. Distances in this space follow the eye better than distances
// between raw colours.
Lab toLab(double r, double g, double b) {
    // sRGB to linear light through a table of the 256 levels a pixel can have.
    static const std::array<double, 256> kLinear = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[static_cast<std::size_t>(i)] =
                c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    auto lin = [](double c) {
        // Dividing by alpha can push a channel slightly above 1; 1.004 rounds to 256 and is held
        // at 255 so the index stays inside the table.
        return kLinear[static_cast<std::size_t>(std::clamp(std::lround(c * 255), 0L, 255L))];
    };
    r = lin(r);
    g = lin(g);
    b = lin(b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // The cube root is replaced by a straight line near black, where its slope would grow without
    // limit.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Straight colour (0..1) and alpha of a pixel of a cairo picture.
void pixelAt(const Canvas& c, int x, int y, double& r, double& g, double& b, double& a) {
    // Reads the surface memory directly: the caller flushes first and keeps x and y inside the
    // picture.
    const int stride = cairo_image_surface_get_stride(c.surface());
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(c.surface()) + static_cast<std::ptrdiff_t>(y) * stride);
    const std::uint32_t p = row[x];
    a = (p >> 24) / 255.0;
    // Cairo stores colour multiplied by alpha. Alpha 128 with red 64 gives 64 / 128 = 0.5; a fully
    // clear pixel gives zeros instead of a division by zero.
    const double k = a > 0 ? 1 / (255.0 * a) : 0;
    r = ((p >> 16) & 0xFF) * k;
    g = ((p >> 8) & 0xFF) * k;
    b = (p & 0xFF) * k;
}

}  // namespace

// Works on the standard-size pictures: each object canvas must be as wide as that object's side,
// or it would be laid off its place. The plan has to be the one the pictures were painted from.
LevelHiding measureLevel(const LevelPlan& plan, const Canvas& picture,
                         const std::array<const Canvas*, 10>& objects) {
    LevelHiding out{};
    // The scene as the player sees it at the start: the picture with every object on it.
    Canvas scene(kLevelPictureWidth, kLevelPictureHeight);
    cairo_set_source_surface(scene.cr(), picture.surface(), 0, 0);
    cairo_paint(scene.cr());
    for (std::size_t k = 0; k < 10; ++k) {
        const Spot at = objectPlace(plan, k);
        // Cairo places a surface by its top left corner, hence half the side off the centre.
        cairo_set_source_surface(scene.cr(), objects[k]->surface(),
                                 at.x - plan.objects[k].side / 2.0,
                                 at.y - plan.objects[k].side / 2.0);
        cairo_paint(scene.cr());
    }
    cairo_surface_flush(scene.surface());
    for (std::size_t k = 0; k < 10; ++k) {
        const ObjectLookOn& o = plan.objects[k];
        const Spot at = objectPlace(plan, k);
        HidingFigures& h = out[k];
        // The object's bare ink, indexed from the same corner as the box below, serves as the
        // weight of each scene pixel.
        const std::vector<float> ink = coverage(at.x, at.y, o.side, [&](cairo_t* cr) {
            drawEmoji(cr, o.thing, at.x, at.y, o.ink, o.turn);
        });
        double inkSum = 0;
        Lab inside{0, 0, 0}, ring{0, 0, 0};
        double inW = 0, ringW = 0;
        const int x0 = static_cast<int>(std::lround(at.x - o.side / 2.0));
        const int y0 = static_cast<int>(std::lround(at.y - o.side / 2.0));
        // The surroundings reach half a side beyond the box: a side of 100 gives a 200 by 200
        // window, whose outer 30000 pixels form the ring.
        const int grow = o.side / 2;
        for (int y = y0 - grow; y < y0 + o.side + grow; ++y) {
            for (int x = x0 - grow; x < x0 + o.side + grow; ++x) {
                // An object near the border has a ring that runs off the picture; only the pixels
                // that exist are averaged.
                if (x < 0 || y < 0 || x >= kLevelPictureWidth || y >= kLevelPictureHeight) continue;
                double r, g, b, a;
                pixelAt(scene, x, y, r, g, b, a);
                const Lab lab = toLab(r, g, b);
                const bool inBox = x >= x0 && y >= y0 && x < x0 + o.side && y < y0 + o.side;
                // Pixels in the box but off the ink get weight 0 and count neither as object nor
                // as ring.
                const double w =
                    inBox ? ink[static_cast<std::size_t>((y - y0) * o.side + (x - x0))] : 0.0;
                if (inBox) {
                    inkSum += w;
                    inside = {inside.l + w * lab.l, inside.a + w * lab.a, inside.b + w * lab.b};
                    inW += w;
                } else {
                    ring = {ring.l + lab.l, ring.a + lab.a, ring.b + lab.b};
                    ringW += 1;
                }
            }
        }
        h.areaShare = inkSum / (static_cast<double>(kLevelPictureWidth) * kLevelPictureHeight);
        // Without ink or ring there is no mean to divide by, and the contrast keeps its initial
        // value.
        if (inW > 0 && ringW > 0) {
            // Straight distance between the two mean colours: differences of 3, 4 and 12 give 13.
            // A low figure means the object blends into what surrounds it.
            h.contrast = std::sqrt(std::pow(inside.l / inW - ring.l / ringW, 2) +
                                   std::pow(inside.a / inW - ring.a / ringW, 2) +
                                   std::pow(inside.b / inW - ring.b / ringW, 2));
        }
        h.covered = o.covered;
        h.size = o.ink;
        const EmojiSignature& own = emojiSignature(o.thing);
        // Counts things from every layer but the faded one, whether or not they were planned as
        // look-alikes. For ink 60 a thing must be centred within 120 points and measure 36 to 96.
        for (const SceneItem& item : plan.items) {
            if (item.alpha < 1) continue;  // the faded far layer reads as backdrop
            if (std::hypot(item.x - at.x, item.y - at.y) > 2 * o.ink) continue;
            if (item.size < 0.6 * o.ink || item.size > 1.6 * o.ink) continue;
            // Compared in the hue it is drawn with, so a recoloured copy can still count by its
            // shape; either likeness alone is enough.
            const EmojiSignature& other = emojiSignature(item.thing, item.look.hue);
            if (silhouetteLikeness(own, other) >= 0.7 || colourLikeness(own, other) >= 0.6)
                ++h.lookAlikes;
        }
    }
    return out;
}

namespace {

// `from` at half its size, each pixel the mean of four (premultiplied, as cairo keeps them).
void paintHalved(Canvas& to, const Canvas& from) {
    // The source must have at least two pixels for each one of the target in both directions,
    // because columns 2x + 1 and rows 2y + 1 are read. Both surfaces are flushed before their
    // memory is touched, and the target is marked dirty afterwards so cairo notices the change.
    cairo_surface_flush(from.surface());
    cairo_surface_flush(to.surface());
    const int inStride = cairo_image_surface_get_stride(from.surface());
    const int outStride = cairo_image_surface_get_stride(to.surface());
    const unsigned char* in = cairo_image_surface_get_data(from.surface());
    unsigned char* out = cairo_image_surface_get_data(to.surface());
    for (int y = 0; y < to.height(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(
            in + static_cast<std::ptrdiff_t>(2 * y) * inStride);
        const auto* b = reinterpret_cast<const std::uint32_t*>(
            in + static_cast<std::ptrdiff_t>(2 * y + 1) * inStride);
        auto* o =
            reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * outStride);
        for (int x = 0; x < to.width(); ++x) {
            std::uint32_t px = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t sum =
                    ((a[2 * x] >> shift) & 0xFF) + ((a[2 * x + 1] >> shift) & 0xFF) +
                    ((b[2 * x] >> shift) & 0xFF) + ((b[2 * x + 1] >> shift) & 0xFF);
                // Adding 2 rounds to nearest: 10, 10, 11 and 11 sum to 42, and 44 / 4 gives 11.
                // Four times 255 gives 1022 / 4 = 255, so no channel spills into the next.
                px |= ((sum + 2) / 4) << shift;
            }
            o[x] = px;
        }
    }
    cairo_surface_mark_dirty(to.surface());
}

// Returns an empty string on success and otherwise a message naming the picture, the form
// makeLevel passes on.
std::string writeWebp(Pack& pack, const char* name, const Canvas& canvas, float quality,
                      int method = 2) {
    const auto bytes = encodeWebp(canvas.surface(), quality, method);
    if (bytes.empty()) return std::string("could not encode ") + name;
    if (!pack.write(name, bytes)) return std::string("could not write ") + name;
    return {};
}

}  // namespace

// The returned struct owns all the canvases. Halving fits only while kDenseScale is 2.
LevelPictures paintLevel(const LevelPlan& plan) {
    LevelPictures out;
    // Drawn once at the dense screens' resolution; the standard copy (and the theme screen's
    // half-size one) is that picture reduced, so all of them show the same.
    out.dense = std::make_unique<Canvas>(kLevelPictureWidth * kDenseScale,
                                         kLevelPictureHeight * kDenseScale);
    cairo_scale(out.dense->cr(), kDenseScale, kDenseScale);
    paintLevelPicture(*out.dense, plan);
    out.picture = std::make_unique<Canvas>(kLevelPictureWidth, kLevelPictureHeight);
    paintHalved(*out.picture, *out.dense);
    for (std::size_t k = 0; k < 10; ++k) {
        const int side = plan.objects[k].side;
        // No scale is set on this canvas, since paintObjectPicture derives it from the canvas size
        // and the side.
        out.denseObjects[k] = std::make_unique<Canvas>(side * kDenseScale, side * kDenseScale);
        paintObjectPicture(*out.denseObjects[k], plan, k);
        out.objects[k] = std::make_unique<Canvas>(side, side);
        paintHalved(*out.objects[k], *out.denseObjects[k]);
    }
    return out;
}

// Borrows plain pointers to the standard copies for the length of the call; `pictures` keeps the
// ownership.
LevelHiding measureLevel(const LevelPlan& plan, const LevelPictures& pictures) {
    std::array<const Canvas*, 10> shown{};
    for (std::size_t k = 0; k < 10; ++k) shown[k] = pictures.objects[k].get();
    return measureLevel(plan, *pictures.picture, shown);
}

// Writes 23 pictures for a regular level and 22 for a daily one, which has no thumbnail. It
// returns at the first failure with that message, without undoing earlier writes; an empty string
// means all went in. `hiding` may be null and is filled only on full success.
std::string makeLevel(Pack& pack, const Layout& layout, int theme, int level, LevelHiding* hiding) {
    const LevelPlan plan = planLevel(layout, theme, level);
    const LevelPictures pictures = paintLevel(plan);
    char name[160];
    std::string err;
    std::snprintf(name, sizeof name, "%sVelmora_LEVEL_BG_%d.webp", plan.prefix.c_str(), level);
    // The standard copies of a theme's levels travel together to the browser (within 3 MB).
    if (!(err = writeWebp(pack, name, *pictures.picture, 56, 3)).empty()) return err;
    std::snprintf(name, sizeof name, "%sVelmora_LEVEL_BG_%d@2x.webp", plan.prefix.c_str(), level);
    // The largest files of the pack: the quickest of libwebp's methods keeps the pack's making
    // time in bounds for a few per cent more bytes.
    if (!(err = writeWebp(pack, name, *pictures.dense, 60, 0)).empty()) return err;
    // The theme screen shows level pictures at about 0.42: a half-size copy decodes in a
    // quarter of the time (libwebp's scaled decode of the full picture costs a full decode).
    if (theme >= 0) {
        // Halved from the standard copy, so the thumbnail sizes must not exceed half of that
        // picture's.
        Canvas thumb(kLevelThumbWidth, kLevelThumbHeight);
        paintHalved(thumb, *pictures.picture);
        std::snprintf(name, sizeof name, "%sVelmora_LEVEL_BG_%d.thumb.webp", plan.prefix.c_str(),
                      level);
        if (!(err = writeWebp(pack, name, thumb, 72)).empty()) return err;
    }
    for (std::size_t k = 0; k < 10; ++k) {
        // Objects are numbered from 1 in the names, while the plan counts them from 0.
        std::snprintf(name, sizeof name, "%sVelmora_LEVEL_BG_%d_OBJECTS_%d.webp",
                      plan.prefix.c_str(), level, static_cast<int>(k + 1));
        if (!(err = writeWebp(pack, name, *pictures.objects[k], 75)).empty()) return err;
        std::snprintf(name, sizeof name, "%sVelmora_LEVEL_BG_%d_OBJECTS_%d@2x.webp",
                      plan.prefix.c_str(), level, static_cast<int>(k + 1));
        if (!(err = writeWebp(pack, name, *pictures.denseObjects[k], 80)).empty()) return err;
    }
    if (hiding != nullptr) *hiding = measureLevel(plan, pictures);
    return {};
}

// Expects the regular levels theme by theme and the daily ones after them, as the names are worked
// out from the index alone. With 16 themes of 30 levels, index 31 is level 2 of the second theme
// and index 480 is daily level 1.
std::string hidingTable(const std::vector<LevelHiding>& levels) {
    std::string out =
        "prefix\tlevel\tobject\tarea_percent\tsize_points\tlook_alikes\tcontrast\tcovered_"
        "percent\n";
    char line[256];
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const bool daily = i >= static_cast<std::size_t>(kThemeCount * kLevelsPerTheme);
        const std::string_view prefix =
            daily ? dailyTheme().key : themes()[i / kLevelsPerTheme].key;
        const int level = daily ? static_cast<int>(i) - kThemeCount * kLevelsPerTheme + 1
                                : static_cast<int>(i % kLevelsPerTheme) + 1;
        for (std::size_t k = 0; k < 10; ++k) {
            const HidingFigures& h = levels[i][k];
            // The precision argument bounds the prefix, because a string_view need not end in a
            // zero byte. Shares are turned into percentages here and stay fractions everywhere
            // else.
            std::snprintf(line, sizeof line, "%.*s\t%d\t%d\t%.3f\t%.1f\t%d\t%.1f\t%.1f\n",
                          static_cast<int>(prefix.size()), prefix.data(), level,
                          static_cast<int>(k + 1), h.areaShare * 100, h.size, h.lookAlikes,
                          h.contrast, h.covered * 100);
            out += line;
        }
    }
    return out;
}

}  // namespace assets

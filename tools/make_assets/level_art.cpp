#include "level_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pack.h"
#include "rng.h"

namespace assets {
namespace {

struct Spot {
    double x, y;  // picture pixels, y down
    double size;
};

// Where on the picture an object offset lies (offsets grow upwards, pixels downwards).
Spot objectSpot(const Offset& o, int side) {
    return {kLevelPictureWidth / 2.0 + o.dx, kLevelPictureHeight / 2.0 - o.dy,
            static_cast<double>(side)};
}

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
            for (double x = 0; x < w; x += 96) {
                setColor(cr, shade(theme.floor, 0.9 + 0.1 * rng.unit()), 0.5);
                cairo_rectangle(cr, x + 4, 0, 88, h);
                cairo_fill(cr);
            }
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
                const double off = (row % 2) != 0 ? 45 : 0;
                for (double x = -off; x < w; x += 90) {
                    setColor(cr, shade(theme.floor, rng.real(0.75, 1.05)));
                    roundedRect(cr, x + 2, y + 2, 86, bh - 4, 5);
                    cairo_fill(cr);
                }
            }
            break;
        }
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
    const double w = kLevelPictureWidth, h = kLevelPictureHeight, band = 140;
    struct Edge {
        double x0, y0, x1, y1;  // gradient from the edge (dark) inwards (clear)
        double rx, ry, rw, rh;  // area
    };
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

double chebyshev(double ax, double ay, double bx, double by) {
    return std::max(std::abs(ax - bx), std::abs(ay - by));
}

}  // namespace

LevelPlan planLevel(const Layout& layout, int theme, int level) {
    LevelPlan plan;
    plan.level = level;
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
        plan.pattern = (level - 1) % 5;
        pool = dailyTheme().things;
        for (std::size_t i = 0; i < guest.things.size(); i += 2) pool.push_back(guest.things[i]);
        std::sort(pool.begin(), pool.end());
        pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    }
    // Shuffle, take ten objects, the rest are the decoys.
    for (std::size_t i = pool.size() - 1; i > 0; --i) {
        std::swap(pool[i], pool[static_cast<std::size_t>(rng.range(0, static_cast<int>(i)))]);
    }
    for (std::size_t k = 0; k < 10; ++k) {
        plan.objects[k] = pool[k];
        plan.sides[k] = rng.range(86, kMaxObjectSide - 6);
    }
    plan.decoys.assign(pool.begin() + 10, pool.end());
    for (std::string_view c : plan.theme->clutter) plan.decoys.push_back(c);
    return plan;
}

void paintLevelPicture(Canvas& canvas, const LevelPlan& plan) {
    cairo_t* cr = canvas.cr();
    Rng rng = Rng::forKey(kSeed, 0x504943ull, hashKey(plan.prefix.data(), plan.prefix.size()),
                          static_cast<std::uint64_t>(plan.level));
    paintBackdrop(cr, *plan.theme, plan.pattern, rng);

    std::array<Spot, 10> objects{};
    for (std::size_t k = 0; k < 10; ++k) objects[k] = objectSpot(plan.record[k], plan.sides[k]);

    auto pick = [&]() {
        return plan.decoys[static_cast<std::size_t>(
            rng.range(0, static_cast<int>(plan.decoys.size()) - 1))];
    };

    // Far layer: large, faded things that give depth.
    for (int k = 0; k < 14; ++k) {
        drawEmoji(cr, pick(), rng.real(0, kLevelPictureWidth), rng.real(0, kLevelPictureHeight),
                  rng.real(120, 190), rng.real(-25, 25), 0.35);
    }

    // Near layer: decoys the size of the objects. Some ring every object so it hides among its
    // kind; none sits right under an object, so the object's outline stays readable.
    std::vector<Spot> placed;
    auto free = [&](double x, double y, double size) {
        for (const Spot& o : objects) {
            if (chebyshev(x, y, o.x, o.y) < (o.size + size) * 0.42) return false;
        }
        for (const Spot& p : placed) {
            if (chebyshev(x, y, p.x, p.y) < (p.size + size) * 0.36) return false;
        }
        return true;
    };
    for (const Spot& o : objects) {
        int ringed = 0;
        for (int attempt = 0; attempt < 40 && ringed < 3; ++attempt) {
            const double size = rng.real(70, 104);
            const double a = rng.real(0, 2 * M_PI), d = rng.real(70, 105);
            const double x = o.x + std::cos(a) * d, y = o.y + std::sin(a) * d;
            if (x < 20 || y < 20 || x > kLevelPictureWidth - 20 || y > kLevelPictureHeight - 20)
                continue;
            if (!free(x, y, size)) continue;
            placed.push_back({x, y, size});
            ++ringed;
        }
    }
    for (int attempt = 0; attempt < 900 && placed.size() < 75; ++attempt) {
        const double size = rng.real(62, 104);
        const double x = rng.real(10, kLevelPictureWidth - 10),
                     y = rng.real(10, kLevelPictureHeight - 10);
        if (free(x, y, size)) placed.push_back({x, y, size});
    }
    for (const Spot& p : placed) {
        // A soft shadow grounds each thing on the backdrop.
        cairo_save(cr);
        cairo_translate(cr, p.x + 4, p.y + p.size * 0.42);
        cairo_scale(cr, p.size * 0.42, p.size * 0.12);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
        cairo_fill(cr);
        // Many decoys stand upright like the objects, so a tilt never gives an object away.
        const double tilt = rng.chance(0.45) ? 0.0 : rng.real(-18, 18);
        drawEmoji(cr, pick(), p.x, p.y, p.size, tilt);
    }
    // No shadow under the objects: each object picture carries its own, so nothing of a found
    // object stays behind when it flies to the tray.
    paintVignette(cr);
}

void paintObjectPicture(Canvas& canvas, std::string_view thing) {
    cairo_t* cr = canvas.cr();
    const double side = std::min(canvas.width(), canvas.height());
    const double cx = canvas.width() / 2.0, cy = canvas.height() / 2.0;
    // The soft shadow that grounds it on the picture (as the decoys have theirs), inside the
    // picture so that it travels with the object.
    cairo_save(cr);
    cairo_translate(cr, cx + 3, cy + side * 0.36);
    cairo_scale(cr, side * 0.36, side * 0.09);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_fill(cr);
    drawEmoji(cr, thing, cx, cy, side - 4);
}

namespace {

// A picture at half the size of `from`, by cairo's box-like downscale.
void paintHalved(Canvas& to, const Canvas& from) {
    cairo_t* cr = to.cr();
    cairo_save(cr);
    cairo_scale(cr, static_cast<double>(to.width()) / from.width(),
                static_cast<double>(to.height()) / from.height());
    cairo_set_source_surface(cr, from.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
}

std::string writeWebp(Pack& pack, const char* name, const Canvas& canvas, float quality) {
    const auto bytes = encodeWebp(canvas.surface(), quality);
    if (bytes.empty()) return std::string("could not encode ") + name;
    if (!pack.write(name, bytes)) return std::string("could not write ") + name;
    return {};
}

}  // namespace

std::string makeLevel(Pack& pack, const Layout& layout, int theme, int level) {
    const LevelPlan plan = planLevel(layout, theme, level);
    char name[160];
    std::string err;
    {
        // Drawn once at the dense screens' resolution; the standard copy and the theme screen's
        // half-size one are that picture reduced, so all three show the same.
        Canvas dense(kLevelPictureWidth * kDenseScale, kLevelPictureHeight * kDenseScale);
        cairo_scale(dense.cr(), kDenseScale, kDenseScale);
        paintLevelPicture(dense, plan);
        Canvas picture(kLevelPictureWidth, kLevelPictureHeight);
        paintHalved(picture, dense);
        std::snprintf(name, sizeof name, "%sVelmora_LEVEL_BG_%d.webp", plan.prefix.c_str(), level);
        if (!(err = writeWebp(pack, name, picture, 72)).empty()) return err;
        std::snprintf(name, sizeof name, "%sVelmora_LEVEL_BG_%d@2x.webp", plan.prefix.c_str(),
                      level);
        if (!(err = writeWebp(pack, name, dense, 60)).empty()) return err;
        // The theme screen shows level pictures at about 0.42: a half-size copy decodes in a
        // quarter of the time (libwebp's scaled decode of the full picture costs a full decode).
        if (theme >= 0) {
            Canvas thumb(kLevelThumbWidth, kLevelThumbHeight);
            paintHalved(thumb, picture);
            std::snprintf(name, sizeof name, "%sVelmora_LEVEL_BG_%d.thumb.webp",
                          plan.prefix.c_str(), level);
            if (!(err = writeWebp(pack, name, thumb, 72)).empty()) return err;
        }
    }
    for (std::size_t k = 0; k < 10; ++k) {
        Canvas dense(plan.sides[k] * kDenseScale, plan.sides[k] * kDenseScale);
        paintObjectPicture(dense, plan.objects[k]);
        Canvas object(plan.sides[k], plan.sides[k]);
        paintHalved(object, dense);
        std::snprintf(name, sizeof name, "%sVelmora_LEVEL_BG_%d_OBJECTS_%d.webp",
                      plan.prefix.c_str(), level, static_cast<int>(k + 1));
        if (!(err = writeWebp(pack, name, object, 85)).empty()) return err;
        std::snprintf(name, sizeof name, "%sVelmora_LEVEL_BG_%d_OBJECTS_%d@2x.webp",
                      plan.prefix.c_str(), level, static_cast<int>(k + 1));
        if (!(err = writeWebp(pack, name, dense, 80)).empty()) return err;
    }
    return {};
}

}  // namespace assets

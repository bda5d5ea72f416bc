#include "engine/backend/sdl/software_quads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// Corners in 1/256 pixel, so edge tests are exact in 64-bit integers: within 2^21 pixels of the
// origin a product of two differences stays under 2^61.
constexpr int kSubBits = 8;
constexpr std::int64_t kSub = std::int64_t{1} << kSubBits;
constexpr std::int64_t kHalf = kSub / 2;
constexpr double kFarthest = 2097152.0;

// A turned picture bigger than this (a full-screen one, rare) is left to SDL rather than have
// its pixels held twice; particles are a few KiB.
constexpr std::size_t kMaxHeldBytes = std::size_t{1} << 20;
// Pixels of a picture no longer drawn turned go after this many frames.
constexpr std::uint64_t kIdleFrames = 60;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

// Where a 32-bit target pixel keeps its channels.
struct Layout {
    int r, g, b, a;
    bool alpha;
};

// What every pixel of one quad reads: the texels and the tint.
struct Sampler {
    const std::uint8_t* rgba;
    int width;
    float maxU, maxV;  // the last texel's column and row
    std::uint32_t r, g, b, a;
};

// Pixels [x0, x1) of one row, (u, v) in texels at the first one's centre. The sums are SDL's
// own (its software blitter's), so a pixel comes out as SDL would make it from that texel.
template <SoftwareBlend kBlend>
void fillSpan(std::uint32_t* row, int x0, int x1, float u, float v, float dudx, float dvdx,
              const Sampler& sampler, const Layout& layout) {
    // Copies: the pixels written could alias the sampler's fields as far as the compiler knows.
    const Sampler s = sampler;
    const Layout l = layout;
    for (int x = x0; x < x1; ++x, u += dudx, v += dvdx) {
        const int ix = static_cast<int>(std::clamp(u, 0.0f, s.maxU));
        const int iy = static_cast<int>(std::clamp(v, 0.0f, s.maxV));
        const std::uint8_t* t = s.rgba + (static_cast<std::size_t>(iy) * s.width + ix) * 4;
        std::uint32_t sa = t[3] * s.a / 255u;
        if (kBlend != SoftwareBlend::None && sa == 0) continue;
        std::uint32_t sr = t[0] * s.r / 255u, sg = t[1] * s.g / 255u, sb = t[2] * s.b / 255u;
        std::uint32_t& px = row[x];
        if (kBlend != SoftwareBlend::None && sa < 255) {
            sr = sr * sa / 255u;
            sg = sg * sa / 255u;
            sb = sb * sa / 255u;
        }
        std::uint32_t r = sr, g = sg, b = sb, a = sa;
        if (kBlend != SoftwareBlend::None) {
            const std::uint32_t d = px;
            const std::uint32_t dr = d >> l.r & 255u, dg = d >> l.g & 255u, db = d >> l.b & 255u;
            const std::uint32_t da = l.alpha ? d >> l.a & 255u : 255u;
            if (kBlend == SoftwareBlend::Blend) {
                r = sr + (255u - sa) * dr / 255u;
                g = sg + (255u - sa) * dg / 255u;
                b = sb + (255u - sa) * db / 255u;
                a = sa + (255u - sa) * da / 255u;
            } else {
                r = std::min(sr + dr, 255u);
                g = std::min(sg + dg, 255u);
                b = std::min(sb + db, 255u);
                a = da;
            }
        }
        px = r << l.r | g << l.g | b << l.b | (l.alpha ? a << l.a : 0u);
    }
}

struct Corner {
    std::int64_t x, y;  // 1/256 pixel
    float u, v;         // texels
};

struct Target {
    std::uint8_t* pixels;
    int pitch;
    int x0, y0, x1, y1;  // the clip, [x0, x1) x [y0, y1)
    Layout layout;
};

// Every pixel whose centre lies inside the triangle; a centre on an edge belongs to one side
// only, so the two triangles of a quad never both draw the pixels on their diagonal.
template <SoftwareBlend kBlend>
void drawTriangle(const Target& t, Corner a, Corner b, Corner c, const Sampler& s) {
    const std::int64_t area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) return;
    if (area < 0) std::swap(b, c);  // inside is then where every edge function is >= 0
    const Corner* p[3] = {&a, &b, &c};
    struct Edge {
        std::int64_t ax, ay, dx, dy, least;
    } e[3];
    for (int i = 0; i < 3; ++i) {
        const Corner& from = *p[i];
        const Corner& to = *p[(i + 1) % 3];
        e[i] = {from.x, from.y, to.x - from.x, to.y - from.y, 0};
        // A shared edge runs the other way in the neighbouring triangle: exactly one takes it.
        e[i].least = (e[i].dy < 0 || (e[i].dy == 0 && e[i].dx > 0)) ? 0 : 1;
    }
    const std::int64_t minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const std::int64_t minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const std::int64_t left = std::max<std::int64_t>(t.x0, ceilDiv(minX - kHalf, kSub));
    const std::int64_t right = std::min<std::int64_t>(t.x1 - 1, floorDiv(maxX - kHalf, kSub));
    const std::int64_t top = std::max<std::int64_t>(t.y0, ceilDiv(minY - kHalf, kSub));
    const std::int64_t bottom = std::min<std::int64_t>(t.y1 - 1, floorDiv(maxY - kHalf, kSub));
    if (left > right || top > bottom) return;

    // Texel coordinates as an affine function of the pixel position.
    const double x0 = static_cast<double>(a.x) / kSub, y0 = static_cast<double>(a.y) / kSub;
    const double x1 = static_cast<double>(b.x) / kSub - x0,
                 y1 = static_cast<double>(b.y) / kSub - y0;
    const double x2 = static_cast<double>(c.x) / kSub - x0,
                 y2 = static_cast<double>(c.y) / kSub - y0;
    const double den = x1 * y2 - x2 * y1;
    const double u1 = b.u - a.u, u2 = c.u - a.u, v1 = b.v - a.v, v2 = c.v - a.v;
    const double dudx = (u1 * y2 - u2 * y1) / den, dudy = (x1 * u2 - x2 * u1) / den;
    const double dvdx = (v1 * y2 - v2 * y1) / den, dvdy = (x1 * v2 - x2 * v1) / den;

    for (std::int64_t y = top; y <= bottom; ++y) {
        const std::int64_t py = y * kSub + kHalf;
        std::int64_t lo = left, hi = right;
        bool empty = false;
        for (const Edge& edge : e) {
            // The edge function at pixel x of this row: c - kSub * dy * x.
            const std::int64_t c0 = edge.dx * (py - edge.ay) - edge.dy * (kHalf - edge.ax);
            if (edge.dy == 0) {
                empty = empty || c0 < edge.least;
            } else if (edge.dy < 0) {
                lo = std::max(lo, ceilDiv(edge.least - c0, -kSub * edge.dy));
            } else {
                hi = std::min(hi, floorDiv(c0 - edge.least, kSub * edge.dy));
            }
        }
        if (empty || lo > hi) continue;
        const double cx = static_cast<double>(lo) + 0.5 - x0;
        const double cy = static_cast<double>(y) + 0.5 - y0;
        auto* row = reinterpret_cast<std::uint32_t*>(t.pixels + y * t.pitch);
#if defined(__GNUC__)
        // The rows below are about as wide, and a frame is bigger than the cache: asked for now,
        // they are there when their turn comes.
        if (y + 2 <= bottom) {
            const std::uint8_t* ahead = t.pixels + (y + 2) * t.pitch + lo * 4;
            for (std::int64_t b = 0; b <= (hi - lo) * 4 + 64; b += 64)
                __builtin_prefetch(ahead + b, 1);
        }
#endif
        fillSpan<kBlend>(row, static_cast<int>(lo), static_cast<int>(hi) + 1,
                         static_cast<float>(a.u + dudx * cx + dudy * cy),
                         static_cast<float>(a.v + dvdx * cx + dvdy * cy), static_cast<float>(dudx),
                         static_cast<float>(dvdx), s, t.layout);
    }
}

SoftwareBlend blendOf(int sdlBlendMode, bool& known) {
    known = true;
    switch (sdlBlendMode) {
        case SDL_BLENDMODE_NONE: return SoftwareBlend::None;
        case SDL_BLENDMODE_ADD: return SoftwareBlend::Add;
        case SDL_BLENDMODE_MOD:
        case SDL_BLENDMODE_MUL: known = false; return SoftwareBlend::Blend;
        default:
            // SDL's software renderer takes no custom blend mode: the renderer draws those with
            // plain alpha blending there, and so does this.
            return SoftwareBlend::Blend;
    }
}

}  // namespace

bool softwareQuadsCanDrawInto(const SDL_Surface* surface) {
    if (!surface || !surface->format || surface->format->BytesPerPixel != 4) return false;
    const SDL_PixelFormat& f = *surface->format;
    const auto byteWide = [](Uint32 mask, Uint8 shift) {
        return mask == (Uint32{255} << shift) && shift % 8 == 0;
    };
    return byteWide(f.Rmask, f.Rshift) && byteWide(f.Gmask, f.Gshift) &&
           byteWide(f.Bmask, f.Bshift) && (f.Amask == 0 || byteWide(f.Amask, f.Ashift));
}

void drawSoftwareQuad(SDL_Surface* target, const SDL_Rect& clip, const SoftwareTexels& texels,
                      const SDL_Vertex* v, SoftwareBlend blend) {
    if (!softwareQuadsCanDrawInto(target) || !texels.rgba || texels.width <= 0 ||
        texels.height <= 0)
        return;
    Corner c[4];
    for (int i = 0; i < 4; ++i) {
        const double x = v[i].position.x, y = v[i].position.y;
        const double u = v[i].tex_coord.x, w = v[i].tex_coord.y;
        // A broken effect file can make any number; nothing sensible shows from these.
        if (!(std::fabs(x) <= kFarthest && std::fabs(y) <= kFarthest && std::isfinite(u) &&
              std::isfinite(w)))
            return;
        c[i] = {static_cast<std::int64_t>(std::llround(x * kSub)),
                static_cast<std::int64_t>(std::llround(y * kSub)),
                static_cast<float>(u * texels.width), static_cast<float>(w * texels.height)};
    }
    SDL_Rect bounds{0, 0, target->w, target->h}, area{};
    if (!SDL_IntersectRect(&clip, &bounds, &area)) return;
    const SDL_PixelFormat& f = *target->format;
    const Target t{static_cast<std::uint8_t*>(target->pixels),
                   target->pitch,
                   area.x,
                   area.y,
                   area.x + area.w,
                   area.y + area.h,
                   {f.Rshift, f.Gshift, f.Bshift, f.Ashift, f.Amask != 0}};
    const SDL_Color tint = v[0].color;
    const Sampler s{texels.rgba,
                    texels.width,
                    static_cast<float>(texels.width - 1),
                    static_cast<float>(texels.height - 1),
                    tint.r,
                    tint.g,
                    tint.b,
                    tint.a};
    const bool locked = SDL_MUSTLOCK(target);
    if (locked && SDL_LockSurface(target) != 0) return;
    // As the renderer splits a quad for SDL: tl-tr-br and tl-br-bl.
    const auto both = [&](auto draw) {
        draw(t, c[3], c[2], c[1], s);
        draw(t, c[3], c[1], c[0], s);
    };
    switch (blend) {
        case SoftwareBlend::None: both(drawTriangle<SoftwareBlend::None>); break;
        case SoftwareBlend::Blend: both(drawTriangle<SoftwareBlend::Blend>); break;
        case SoftwareBlend::Add: both(drawTriangle<SoftwareBlend::Add>); break;
    }
    if (locked) SDL_UnlockSurface(target);
}

bool SoftwareQuads::canDraw(SDL_Renderer* sdl) const {
    if (!target_ || !sdl || SDL_GetRenderTarget(sdl) != nullptr) return false;
    float sx = 0, sy = 0;
    SDL_RenderGetScale(sdl, &sx, &sy);
    return sx == 1.0f && sy == 1.0f && softwareQuadsCanDrawInto(target_);
}

bool SoftwareQuads::draw(SDL_Renderer* sdl, const Image& image, const SDL_Vertex* corners,
                         int sdlBlendMode, std::uint64_t frame) {
    bool known = false;
    const SoftwareBlend blend = blendOf(sdlBlendMode, known);
    if (!known) return false;
    auto it = held_.find(image.id());
    if (it == held_.end() || !image.isCurrent(it->second.generation)) {
        // Never a decode here: pixels let go come back from a worker for a later frame.
        if (!image.isReady()) {
            image.prefetch(0.0f);
            return false;
        }
        std::shared_ptr<const Image::Pixels> px = image.pixels();
        if (px->rgba.empty() || px->width <= 0 || px->height <= 0 ||
            px->rgba.size() > kMaxHeldBytes ||
            px->rgba.size() < static_cast<std::size_t>(px->width) * px->height * 4)
            return false;
        Held& held = held_[image.id()];
        held.generation = px->generation;
        held.pixels = std::move(px);
        held.picture = image.weak_from_this();
        it = held_.find(image.id());
    }
    Held& held = it->second;
    held.lastFrame = frame;

    // What SDL holds queued is drawn first, so the order of drawing stays.
    SDL_RenderFlush(sdl);
    SDL_Rect viewport{};
    SDL_RenderGetViewport(sdl, &viewport);
    SDL_Rect clip = viewport;
    if (SDL_RenderIsClipEnabled(sdl)) {
        SDL_Rect c{};
        SDL_RenderGetClipRect(sdl, &c);
        c.x += viewport.x;
        c.y += viewport.y;
        if (!SDL_IntersectRect(&viewport, &c, &clip)) return true;
    }
    SDL_Vertex v[4] = {corners[0], corners[1], corners[2], corners[3]};
    for (SDL_Vertex& corner : v) {
        corner.position.x += static_cast<float>(viewport.x);
        corner.position.y += static_cast<float>(viewport.y);
    }
    const SoftwareTexels texels{held.pixels->rgba.data(), held.pixels->width, held.pixels->height};
    drawSoftwareQuad(target_, clip, texels, v, blend);
    return true;
}

void SoftwareQuads::endFrame(std::uint64_t frame) {
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->second.picture.expired() || it->second.lastFrame + kIdleFrames < frame)
            it = held_.erase(it);
        else
            ++it;
    }
}

void SoftwareQuads::release(std::uint64_t frame) {
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->second.lastFrame < frame)
            it = held_.erase(it);
        else
            ++it;
    }
}

}  // namespace eng

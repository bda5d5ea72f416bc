#include "engine/backend/sdl/software_quads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>  // two pixels' channels at once, where the processor has it
#endif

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

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

// Texels in 1/65536, bounded to 2^30 texels either way so that stepping along a row cannot
// wrap (a pixel inside the quad is within the picture anyway; the sampler clamps what rounding
// puts a hair outside).
std::int64_t fixed(double texels) {
    constexpr double kBound = 70368744177664.0;  // 2^46
    return static_cast<std::int64_t>(std::clamp(texels * 65536.0, -kBound, kBound));
}

// Where a 32-bit target pixel keeps its channels.
struct Layout {
    int r, g, b, a;
    bool alpha;
};

// What every pixel of one quad reads: the texels and the tint.
struct Sampler {
    const std::uint8_t* rgba;
    int width;
    std::int32_t lastU, lastV;  // the last texel's column and row, in 1/65536 texel
    std::uint32_t r, g, b, a;
};

// The four channels of a texel, red in the low byte.
[[gnu::always_inline]] inline std::uint32_t texel(const std::uint8_t* t) {
    return std::uint32_t{t[0]} | std::uint32_t{t[1]} << 8 | std::uint32_t{t[2]} << 16 |
           std::uint32_t{t[3]} << 24;
}

// a to b by w/256, the four channels at once (two to a 32-bit word, room for the products).
[[gnu::always_inline]] inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t rb = ((a & 0x00ff00ffu) * (256u - w) + (b & 0x00ff00ffu) * w) >> 8;
    const std::uint32_t ga = ((a >> 8 & 0x00ff00ffu) * (256u - w) + (b >> 8 & 0x00ff00ffu) * w);
    return (rb & 0x00ff00ffu) | (ga & 0xff00ff00u);
}

// The texel at (u, v) (1/65536 texel), nearest or (kSmooth) between the four around it, as
// SDL's linear stretch mixes them: each channel apart, straight alpha.
template <bool kSmooth>
[[gnu::always_inline]] inline std::uint32_t sample(const Sampler& s, std::int64_t u,
                                                   std::int64_t v) {
    if (!kSmooth) {
        const auto ix = static_cast<int>(std::clamp<std::int64_t>(u, 0, s.lastU + 0xffff) >> 16);
        const auto iy = static_cast<int>(std::clamp<std::int64_t>(v, 0, s.lastV + 0xffff) >> 16);
        return texel(s.rgba + (static_cast<std::size_t>(iy) * s.width + ix) * 4);
    }
    const auto fu = static_cast<std::int32_t>(std::clamp<std::int64_t>(u - 0x8000, 0, s.lastU));
    const auto fv = static_cast<std::int32_t>(std::clamp<std::int64_t>(v - 0x8000, 0, s.lastV));
    const int ix = fu >> 16, iy = fv >> 16;
    const auto wx = static_cast<std::uint32_t>(fu >> 8 & 255),
               wy = static_cast<std::uint32_t>(fv >> 8 & 255);
    // Never a texel past the last: its weight is 0 there anyway.
    const std::size_t right = fu < s.lastU ? 4 : 0;
    const std::size_t down = fv < s.lastV ? static_cast<std::size_t>(s.width) * 4 : 0;
    const std::uint8_t* t = s.rgba + (static_cast<std::size_t>(iy) * s.width + ix) * 4;
    return mix(mix(texel(t), texel(t + right), wx),
               mix(texel(t + down), texel(t + down + right), wx), wy);
}

// Each channel of w times m / 255, rounded down as SDL's blitter does; two channels to a
// 32-bit word, so every channel of a pixel takes two multiplications.
[[gnu::always_inline]] inline std::uint32_t scale(std::uint32_t w, std::uint32_t m) {
    std::uint32_t rb = (w & 0x00ff00ffu) * m, ga = (w >> 8 & 0x00ff00ffu) * m;
    // x / 255 as (x + 1 + x / 256) / 256: exact for every x a channel times m can make.
    rb = (rb + 0x00010001u + (rb >> 8 & 0x00ff00ffu)) >> 8 & 0x00ff00ffu;
    ga = (ga + 0x00010001u + (ga >> 8 & 0x00ff00ffu)) >> 8 & 0x00ff00ffu;
    return rb | ga << 8;
}

#if defined(__SSE2__)
// x / 255 in each 16-bit lane, rounded down (the same sum as scale's).
[[gnu::always_inline]] inline __m128i div255(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)),
                          8);
}

// fillSpan for a target whose pixels are laid out as the texels are (red in the low byte, and
// alpha): the same sums, each on the four channels of two pixels at once.
template <SoftwareBlend kBlend, bool kSmooth>
void fillSpanPairs(std::uint32_t* row, int x0, int x1, std::int64_t u, std::int64_t v,
                   std::int64_t dudx, std::int64_t dvdx, const Sampler& sampler) {
    const Sampler s = sampler;
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const auto r = static_cast<short>(s.r), g = static_cast<short>(s.g),
               b = static_cast<short>(s.b), a = static_cast<short>(s.a);
    const __m128i tint = _mm_set_epi16(a, b, g, r, a, b, g, r);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const auto shade = [&](std::uint32_t t0, std::uint32_t t1, __m128i dst) {
        const __m128i t = _mm_unpacklo_epi8(
            _mm_set_epi32(0, 0, static_cast<int>(t1), static_cast<int>(t0)), zero);
        const __m128i m = div255(_mm_mullo_epi16(t, tint));  // tinted, alpha by the opacity
        if (kBlend == SoftwareBlend::None) return m;
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(m, 0xff), 0xff);
        const __m128i d = _mm_unpacklo_epi8(dst, zero);
        if (kBlend == SoftwareBlend::Blend) {
            // Alpha as it is (times 255 / 255), the colour by it; then over what is there.
            const __m128i by =
                _mm_or_si128(_mm_andnot_si128(alphaLanes, sa), _mm_and_si128(alphaLanes, full));
            return _mm_add_epi16(div255(_mm_mullo_epi16(m, by)),
                                 div255(_mm_mullo_epi16(d, _mm_sub_epi16(full, sa))));
        }
        // Added with the alpha left as it is; packing caps each channel at 255.
        return _mm_add_epi16(div255(_mm_mullo_epi16(m, _mm_andnot_si128(alphaLanes, sa))), d);
    };
    int x = x0;
    for (; x + 1 < x1; x += 2) {
        const std::uint32_t t0 = sample<kSmooth>(s, u, v);
        const std::uint32_t t1 = sample<kSmooth>(s, u + dudx, v + dvdx);
        u += 2 * dudx;
        v += 2 * dvdx;
        // Nothing of them shows (the sums would leave the pixels as they are).
        if (kBlend != SoftwareBlend::None && ((t0 | t1) >> 24) == 0) continue;
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i out = shade(t0, t1, _mm_loadl_epi64(at));
        _mm_storel_epi64(at, _mm_packus_epi16(out, out));
    }
    if (x < x1) {
        const __m128i out =
            shade(sample<kSmooth>(s, u, v), 0, _mm_cvtsi32_si128(static_cast<int>(row[x])));
        row[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
    }
}
#endif

// Pixels [x0, x1) of one row, (u, v) in 1/65536 texel at the first one's centre. The sums are
// SDL's own (its software blitter's), so a pixel comes out as SDL would make it from that texel.
template <SoftwareBlend kBlend, bool kSmooth>
void fillSpan(std::uint32_t* row, int x0, int x1, std::int64_t u, std::int64_t v, std::int64_t dudx,
              std::int64_t dvdx, const Sampler& sampler, const Layout& layout) {
    // Copies: the pixels written could alias the sampler's fields as far as the compiler knows.
#if defined(__SSE2__)
    if (layout.alpha && layout.r == 0 && layout.g == 8 && layout.b == 16 && layout.a == 24) {
        fillSpanPairs<kBlend, kSmooth>(row, x0, x1, u, v, dudx, dvdx, sampler);
        return;
    }
#endif
    const Sampler s = sampler;
    const Layout l = layout;
    // A target without alpha keeps that byte 0, as SDL writes it.
    const std::uint32_t keep = l.alpha ? 0xffffffffu : ~(255u << l.a);
    for (int x = x0; x < x1; ++x, u += dudx, v += dvdx) {
        const std::uint32_t t = sample<kSmooth>(s, u, v);
        const std::uint32_t sa = (t >> 24) * s.a / 255u;
        // Nothing of it shows (SDL's sums would leave the pixel as it is).
        if (kBlend != SoftwareBlend::None && sa == 0) continue;
        const std::uint32_t tinted = ((t & 255u) * s.r / 255u) << l.r |
                                     ((t >> 8 & 255u) * s.g / 255u) << l.g |
                                     ((t >> 16 & 255u) * s.b / 255u) << l.b;
        std::uint32_t& px = row[x];
        if (kBlend == SoftwareBlend::None) {
            px = (tinted | sa << l.a) & keep;
        } else if (kBlend == SoftwareBlend::Blend) {
            // Colour by its alpha, then over what is there: s + d * (255 - sa) / 255, the
            // alpha channel too.
            px = (scale(tinted | 255u << l.a, sa) + scale(px, 255u - sa)) & keep;
        } else {
            // Colour by its alpha added, each channel up to 255; the alpha stays.
            const std::uint32_t add = scale(tinted, sa), d = px;
            std::uint32_t rb = (add & 0x00ff00ffu) + (d & 0x00ff00ffu);
            std::uint32_t ga = (add >> 8 & 0x00ff00ffu) + (d >> 8 & 0x00ff00ffu);
            rb |= (rb & 0x01000100u) - ((rb & 0x01000100u) >> 8);  // a carry fills its byte
            ga |= (ga & 0x01000100u) - ((ga & 0x01000100u) >> 8);
            px = ((rb & 0x00ff00ffu) | (ga & 0x00ff00ffu) << 8) & keep;
        }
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
template <SoftwareBlend kBlend, bool kSmooth>
void drawTriangle(const Target& t, Corner a, Corner b, Corner c, const Sampler& s) {
    const std::int64_t area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) return;
    if (area < 0) std::swap(b, c);  // inside is then where every edge function is >= 0
    const Corner* p[3] = {&a, &b, &c};
    const std::int64_t minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const std::int64_t minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const std::int64_t left = std::max<std::int64_t>(t.x0, ceilDiv(minX - kHalf, kSub));
    const std::int64_t right = std::min<std::int64_t>(t.x1 - 1, floorDiv(maxX - kHalf, kSub));
    const std::int64_t top = std::max<std::int64_t>(t.y0, ceilDiv(minY - kHalf, kSub));
    const std::int64_t bottom = std::min<std::int64_t>(t.y1 - 1, floorDiv(maxY - kHalf, kSub));
    if (left > right || top > bottom) return;

    // Each edge bounds a row's pixels from the left or the right (or keeps the row or not, when
    // level): the bound is floor(k / d), k = (edge function at pixel 0 of the row) - least,
    // stepped from row to row without a division.
    struct Edge {
        std::int64_t k, step, d;  // d 0: a level edge, which keeps the rows where k >= 0
        bool fromLeft;
        std::int64_t q, r, stepQ, stepR;  // k = q * d + r, 0 <= r < d; step likewise
    } e[3];
    for (int i = 0; i < 3; ++i) {
        const Corner& from = *p[i];
        const Corner& to = *p[(i + 1) % 3];
        const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
        // A shared edge runs the other way in the neighbouring triangle: exactly one takes it.
        const std::int64_t least = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
        Edge& edge = e[i];
        // The edge function at pixel x of row y is dx * (py - ay) - dy * (px - ax) for the
        // pixel's centre (px, py): linear in x with slope -kSub * dy.
        edge.k = dx * (top * kSub + kHalf - from.y) - dy * (kHalf - from.x) - least;
        edge.step = dx * kSub;
        edge.d = dy == 0 ? 0 : kSub * (dy < 0 ? -dy : dy);
        edge.fromLeft = dy < 0;
        if (edge.d > 0) {
            edge.q = floorDiv(edge.k, edge.d);
            edge.r = edge.k - edge.q * edge.d;
            edge.stepQ = floorDiv(edge.step, edge.d);
            edge.stepR = edge.step - edge.stepQ * edge.d;
        }
    }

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
        std::int64_t lo = left, hi = right;
        bool empty = false;
        for (Edge& edge : e) {
            if (edge.d == 0) {
                empty = empty || edge.k < 0;
                edge.k += edge.step;
                continue;
            }
            if (edge.fromLeft)
                lo = std::max(lo, -edge.q);  // x >= ceil(-k / d)
            else
                hi = std::min(hi, edge.q);  // x <= floor(k / d)
            edge.q += edge.stepQ;
            edge.r += edge.stepR;
            if (edge.r >= edge.d) {
                ++edge.q;
                edge.r -= edge.d;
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
            for (std::int64_t at = 0; at <= (hi - lo) * 4 + 64; at += 64)
                __builtin_prefetch(ahead + at, 1);
        }
#endif
        fillSpan<kBlend, kSmooth>(
            row, static_cast<int>(lo), static_cast<int>(hi) + 1, fixed(a.u + dudx * cx + dudy * cy),
            fixed(a.v + dvdx * cx + dvdy * cy), fixed(dudx), fixed(dvdx), s, t.layout);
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
                      const SDL_Vertex* v, SoftwareBlend blend, bool smooth) {
    if (!softwareQuadsCanDrawInto(target) || !texels.rgba || texels.width <= 0 ||
        texels.height <= 0 || texels.width > 32767 || texels.height > 32767)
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
                   {f.Rshift, f.Gshift, f.Bshift,
                    // Without alpha: the byte no colour uses.
                    f.Amask != 0 ? f.Ashift : 48 - f.Rshift - f.Gshift - f.Bshift, f.Amask != 0}};
    const SDL_Color tint = v[0].color;
    const Sampler s{texels.rgba,
                    texels.width,
                    (texels.width - 1) << 16,
                    (texels.height - 1) << 16,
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
        case SoftwareBlend::None:
            smooth ? both(drawTriangle<SoftwareBlend::None, true>)
                   : both(drawTriangle<SoftwareBlend::None, false>);
            break;
        case SoftwareBlend::Blend:
            smooth ? both(drawTriangle<SoftwareBlend::Blend, true>)
                   : both(drawTriangle<SoftwareBlend::Blend, false>);
            break;
        case SoftwareBlend::Add:
            smooth ? both(drawTriangle<SoftwareBlend::Add, true>)
                   : both(drawTriangle<SoftwareBlend::Add, false>);
            break;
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
                         int sdlBlendMode, bool smooth, std::uint64_t frame) {
    bool known = false;
    const SoftwareBlend blend = blendOf(sdlBlendMode, known);
    if (!known) return false;
    if (smooth) {
        // At its own size (tinted text) SDL copies an upright picture texel for texel onto
        // whole pixels, crisp and cheap: left to it.
        const float w = std::fabs(corners[1].position.x - corners[0].position.x);
        const float h = std::fabs(corners[0].position.y - corners[3].position.y);
        const float tw = std::fabs(corners[1].tex_coord.x - corners[0].tex_coord.x) *
                         static_cast<float>(image.pixelWidth());
        const float th = std::fabs(corners[0].tex_coord.y - corners[3].tex_coord.y) *
                         static_cast<float>(image.pixelHeight());
        if (std::fabs(w - tw) < 1.0f && std::fabs(h - th) < 1.0f) return false;
    }
    Held* held = nullptr;
    for (std::size_t i = 0; i < held_.size() && !held; ++i) {
        const std::size_t k = (lastHit_ + i) % held_.size();  // one system's particles in a row
        if (held_[k].pixels && held_[k].id == image.id()) {
            held = &held_[k];
            lastHit_ = k;
        }
    }
    // Checked once a frame (a lock of the picture cache), not for every particle.
    if (!held || (held->lastFrame != frame && !image.isCurrent(held->generation))) {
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
        if (!held) {
            // A free place first: effects come and go, and a steady frame allocates nothing.
            const auto free =
                std::find_if(held_.begin(), held_.end(), [](const Held& h) { return !h.pixels; });
            held = free != held_.end() ? &*free : &held_.emplace_back();
        }
        held->id = image.id();
        held->generation = px->generation;
        held->pixels = std::move(px);
        held->picture = image.weak_from_this();
    }
    held->lastFrame = frame;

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
    const SoftwareTexels texels{held->pixels->rgba.data(), held->pixels->width,
                                held->pixels->height};
    drawSoftwareQuad(target_, clip, texels, v, blend, smooth);
    return true;
}

void SoftwareQuads::endFrame() {
    for (Held& h : held_)
        if (h.pixels && h.picture.expired()) h = Held{};
}

void SoftwareQuads::forget(std::uint64_t imageId) {
    for (Held& h : held_)
        if (h.pixels && h.id == imageId) h = Held{};
}

void SoftwareQuads::release(std::uint64_t frame) {
    for (Held& h : held_)
        if (h.lastFrame < frame) h = Held{};
}

}  // namespace eng

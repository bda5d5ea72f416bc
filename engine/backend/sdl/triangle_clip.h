// A textured triangle cut to a rectangle, for drawing only part of a picture again: the part
// inside is a convex polygon whose corners carry the colour and texture coordinate the triangle
// has there, so a rasteriser that interpolates them across the screen (OpenGL, WebGL) fills its
// pixels as it filled them in the whole triangle.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace eng {

// A texture coordinate worked out along a cut edge. SDL refuses a whole geometry call (and
// draws nothing of it) when one coordinate is a hair outside [0, 1], which a float sum that
// should land on 1 can be (0.000754 + 0.999246).
inline float inTexture(float t) { return std::clamp(t, 0.0f, 1.0f); }

// A triangle cut by a rectangle's four sides has at most seven corners.
constexpr int kMostClippedCorners = 7;

// The part of `tri` inside [x0, x1] x [y0, y1] (frame pixels) into `out`, as a polygon with the
// triangle's winding; returns its corner count, 0 when nothing of it is inside. Texture
// coordinates stay within [0, 1] (see inTexture).
inline int clipTriangleToRect(const SDL_Vertex tri[3], float x0, float y0, float x1, float y1,
                              SDL_Vertex out[kMostClippedCorners]) {
    const auto lerp = [](const SDL_Vertex& p, const SDL_Vertex& q, float t) {
        const auto mix = [t](Uint8 a, Uint8 b) {
            return static_cast<Uint8>(
                std::lround(static_cast<float>(a) + (static_cast<float>(b) - a) * t));
        };
        const auto along = [t](float a, float b) { return a + (b - a) * t; };
        SDL_Vertex v;
        v.position = {along(p.position.x, q.position.x), along(p.position.y, q.position.y)};
        v.color = {mix(p.color.r, q.color.r), mix(p.color.g, q.color.g), mix(p.color.b, q.color.b),
                   mix(p.color.a, q.color.a)};
        v.tex_coord = {inTexture(along(p.tex_coord.x, q.tex_coord.x)),
                       inTexture(along(p.tex_coord.y, q.tex_coord.y))};
        return v;
    };
    // How far inside each side a point is: a x + b y - c.
    const float sides[4][3] = {{1, 0, x0}, {-1, 0, -x1}, {0, 1, y0}, {0, -1, -y1}};
    SDL_Vertex a[kMostClippedCorners], b[kMostClippedCorners];
    SDL_Vertex* from = a;
    SDL_Vertex* to = b;
    std::copy(tri, tri + 3, from);
    int n = 3;
    for (const auto& side : sides) {
        const auto inside = [&side](const SDL_Vertex& v) {
            return side[0] * v.position.x + side[1] * v.position.y - side[2];
        };
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            const SDL_Vertex& p = from[i];
            const SDL_Vertex& q = from[(i + 1) % n];
            const float dp = inside(p), dq = inside(q);
            if (dp >= 0) to[kept++] = p;
            if ((dp >= 0) != (dq >= 0)) to[kept++] = lerp(p, q, dp / (dp - dq));
        }
        n = kept;
        std::swap(from, to);
        if (n == 0) return 0;
    }
    std::copy(from, from + n, out);
    return n;
}

}  // namespace eng

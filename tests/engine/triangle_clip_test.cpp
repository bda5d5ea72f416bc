// A triangle cut to a rectangle must cover exactly the triangle's part inside it, with the
// texture coordinates and colours the whole triangle has at every point: a changed part of the
// frame drawn again from cut pieces then matches the frame drawn whole.
#include "engine/backend/sdl/triangle_clip.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

namespace eng {
namespace {

// The three add up to 1. Inside the triangle none is negative; a negative one puts the point
// beyond the edge opposite that corner.
struct Weights {
    float a, b, c;
};

// Barycentric weights of p in triangle (p0, p1, p2); nullopt when it is degenerate.
std::optional<Weights> weightsOf(SDL_FPoint p, SDL_FPoint p0, SDL_FPoint p1, SDL_FPoint p2) {
    // Twice the signed area. The numerators below change sign with it, so either winding gives the
    // same weights. For (0, 0), (100, 0), (0, 100) it is 10000, and the point (20, 20) then gets a
    // = 0.6, b = 0.2, c = 0.2.
    const float d = (p1.y - p2.y) * (p0.x - p2.x) + (p2.x - p1.x) * (p0.y - p2.y);
    if (std::fabs(d) < 1e-6f) return std::nullopt;
    const float a = ((p1.y - p2.y) * (p.x - p2.x) + (p2.x - p1.x) * (p.y - p2.y)) / d;
    const float b = ((p2.y - p0.y) * (p.x - p2.x) + (p0.x - p2.x) * (p.y - p2.y)) / d;
    return Weights{a, b, 1 - a - b};
}

// What a rasteriser interpolates at p: texture coordinate and alpha.
struct Sample {
    // Alpha stays on the 0 to 255 scale of the vertices.
    float u, v, alpha;
};

// The margin is a share of the weight, not a distance: positive shrinks the triangle, negative
// grows it, and zero takes in its edges. Empty means outside or degenerate.
std::optional<Sample> sampleOf(const SDL_Vertex& v0, const SDL_Vertex& v1, const SDL_Vertex& v2,
                               SDL_FPoint p, float margin) {
    const auto w = weightsOf(p, v0.position, v1.position, v2.position);
    if (!w || w->a < margin || w->b < margin || w->c < margin) return std::nullopt;
    return Sample{w->a * v0.tex_coord.x + w->b * v1.tex_coord.x + w->c * v2.tex_coord.x,
                  w->a * v0.tex_coord.y + w->b * v1.tex_coord.y + w->c * v2.tex_coord.y,
                  w->a * v0.color.a + w->b * v1.color.a + w->c * v2.color.a};
}

SDL_Vertex corner(float x, float y, float u, float v, Uint8 alpha) {
    return {{x, y}, {255, 255, 255, alpha}, {u, v}};
}

TEST(TriangleClipTest, PiecesCoverTheTrianglesPartInsideWithItsOwnCoordinates) {
    struct Case {
        const char* name;
        std::array<SDL_Vertex, 3> tri;
        struct {
            float x0, y0, x1, y1;
        } rect;
        int corners;  // expected, -1: any
    };
    // Expected counts follow from the cut. In "across one side" the line x = 10 removes the corner
    // at x = 5 and adds (10, 18) and (10, 22), so 3 - 1 + 2 = 4 corners remain. With the rectangle
    // inside the triangle, the 4 are the rectangle's own.
    const Case cases[] = {
        {"wholly inside",
         {corner(12, 12, 0, 0, 255), corner(30, 14, 1, 0, 255), corner(20, 28, 0, 1, 255)},
         {10, 10, 40, 40},
         3},
        {"wholly outside",
         {corner(50, 50, 0, 0, 255), corner(60, 50, 1, 0, 255), corner(55, 60, 0, 1, 255)},
         {10, 10, 40, 40},
         0},
        {"across one side",
         {corner(5, 20, 0, 0.5f, 255), corner(30, 10, 1, 0, 128), corner(30, 30, 1, 1, 0)},
         {10, 0, 40, 40},
         4},
        {"across a corner, turned",
         {corner(30, 2, 0.2f, 0, 255), corner(50, 22, 1, 0.3f, 40), corner(30, 42, 0.8f, 1, 200)},
         {10, 10, 40, 30},
         -1},
        {"the rectangle inside the triangle",
         {corner(0, 0, 0, 0, 255), corner(100, 0, 1, 0, 0), corner(0, 100, 0, 1, 100)},
         {10, 10, 30, 30},
         4},
        {"touching a side only",
         {corner(40, 10, 0, 0, 255), corner(60, 10, 1, 0, 255), corner(50, 30, 0, 1, 255)},
         {10, 10, 40, 40},
         -1},
        {"cut near where the texture ends",
         {corner(0, 0, 0.000754f, 0.02f, 255), corner(47, 0, 1, 0.02f, 255),
          corner(0, 47, 0.000754f, 1, 255)},
         {0, 23.5f, 47, 47},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Vertex out[kMostClippedCorners];
        const int n =
            clipTriangleToRect(c.tri.data(), c.rect.x0, c.rect.y0, c.rect.x1, c.rect.y1, out);
        if (c.corners >= 0) {
            EXPECT_EQ(n, c.corners);
        }
        // Stops the test here, since the loops below would otherwise read past the end of the
        // array.
        ASSERT_LE(n, kMostClippedCorners);
        for (int i = 0; i < n; ++i) {
            EXPECT_GE(out[i].position.x, c.rect.x0 - 1e-4f);
            EXPECT_LE(out[i].position.x, c.rect.x1 + 1e-4f);
            EXPECT_GE(out[i].position.y, c.rect.y0 - 1e-4f);
            EXPECT_LE(out[i].position.y, c.rect.y1 + 1e-4f);
            // Unlike the positions, these get no tolerance: SDL refuses texture coordinates even
            // slightly outside [0, 1].
            for (float t : {out[i].tex_coord.x, out[i].tex_coord.y}) {
                EXPECT_GE(t, 0.0f);
                EXPECT_LE(t, 1.0f);
            }
        }
        // Points a little way from every edge: in exactly one piece when in both the triangle
        // and the rectangle, sampled there as the triangle samples them.
        int inside = 0;
        // The grid reaches past every case's triangle and rectangle, which lie between 0 and 100,
        // so pieces that stick out are noticed too.
        for (float y = -4.93f; y < 104; y += 0.71f)
            for (float x = -4.87f; x < 104; x += 0.67f) {
                const SDL_FPoint p{x, y};
                const float m = 0.02f;
                const auto whole = sampleOf(c.tri[0], c.tri[1], c.tri[2], p, m);
                // The rectangle shrunk by 0.05 here and grown by 0.05 below. Points in the band
                // between are not held to a piece count, as rounding may put them on either side.
                const bool inRect = x > c.rect.x0 + 0.05f && x < c.rect.x1 - 0.05f &&
                                    y > c.rect.y0 + 0.05f && y < c.rect.y1 - 0.05f;
                const bool nearRect = x > c.rect.x0 - 0.05f && x < c.rect.x1 + 0.05f &&
                                      y > c.rect.y0 - 0.05f && y < c.rect.y1 + 0.05f;
                const bool nearTriangle = sampleOf(c.tri[0], c.tri[1], c.tri[2], p, -m).has_value();
                int pieces = 0;
                // The outline is read as a fan around corner 0: four corners give (0, 1, 2) and
                // (0, 2, 3), and fewer than three give no piece.
                for (int k = 1; k + 1 < n; ++k) {
                    const auto part = sampleOf(out[0], out[k], out[k + 1], p, 0);
                    if (!part) continue;
                    ++pieces;
                    if (!whole) continue;
                    // The expected value is clamped because interpolating the whole triangle can
                    // itself round past 0 or 1, while the cut corners must stay within.
                    EXPECT_NEAR(part->u, std::clamp(whole->u, 0.0f, 1.0f), 1e-3f) << x << "," << y;
                    EXPECT_NEAR(part->v, std::clamp(whole->v, 0.0f, 1.0f), 1e-3f) << x << "," << y;
                    // A cut corner holds its alpha as a whole number, so up to one step of
                    // difference is allowed.
                    EXPECT_NEAR(part->alpha, whole->alpha, 1.0f) << x << "," << y;
                }
                if (whole && inRect) {
                    // Zero would be a gap; two would be an overlap, which draws a translucent
                    // triangle twice at that point.
                    EXPECT_EQ(pieces, 1) << x << "," << y;
                    ++inside;
                } else if (!nearTriangle || !nearRect) {
                    EXPECT_EQ(pieces, 0) << x << "," << y;
                }
            }
        if (c.corners > 0) {
            // Without this, a case where no sample fell inside would pass with its coverage never
            // tested.
            EXPECT_GT(inside, 0);
        }
    }
}

}  // namespace
}  // namespace eng

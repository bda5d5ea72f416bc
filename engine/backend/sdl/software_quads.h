// Turned or tinted pictures drawn by our own rasteriser straight into the surface a software
// SDL_Renderer draws into. SDL 2's software renderer draws each triangle through its generic
// blitter (the pixel format unpacked for every pixel, 64-bit divisions per pixel, a bounding box
// of twice the triangle's area): about 10 us a particle; a tinted upright picture at another
// size is stretched into a scratch surface made for each draw, then blended. This draws the same
// quads in one pass over the pixels they cover, with SDL's own sums for colour modulation and
// blending and its sampling (nearest for triangles, linear for stretched copies), so they look
// the same.
//
// Only where the pixels are reachable: the screen surface the renderer was made on (given with
// setTarget), with no render target texture set and SDL's scale at 1. Anything else (an
// offscreen target, a window's surface, which SDL's rendering API may not be mixed with) keeps
// SDL_RenderGeometry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/image.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Vertex;
struct SDL_Rect;

namespace eng {

// RGBA texels (straight alpha), rows `width * 4` bytes apart.
struct SoftwareTexels {
    const std::uint8_t* rgba = nullptr;
    int width = 0, height = 0;
};

enum class SoftwareBlend { None, Blend, Add };

// Whether drawSoftwareQuad can draw into this surface: 32 bits a pixel, 8 bits a channel.
bool softwareQuadsCanDrawInto(const SDL_Surface* surface);

// Quad corners (bl, br, tr, tl; positions in the surface's pixels, tex_coord fractions of the
// texture, one colour for all: corner 0's) drawn as SDL draws them: the triangles tl-tr-br and
// tl-br-bl, every pixel whose centre is inside, within `clip` (the surface's pixels). Texels
// are sampled nearest, as SDL's triangles do, or `smooth`ly, as its stretched copies of upright
// pictures do. A corner not finite or millions of pixels out draws nothing.
void drawSoftwareQuad(SDL_Surface* target, const SDL_Rect& clip, const SoftwareTexels& texels,
                      const SDL_Vertex* corners, SoftwareBlend blend, bool smooth);

// The SdlRenderer's part: which surface, and the pictures' pixels it draws from (a software
// texture's own pixels cannot be read back).
class SoftwareQuads {
public:
    SoftwareQuads() { held_.reserve(8); }
    // The surface the software renderer was made on (SDL_CreateSoftwareRenderer); nullptr: none.
    void setTarget(SDL_Surface* surface) { target_ = surface; }
    SDL_Surface* target() const { return target_; }
    // Whether a draw now would reach the pixels: a target, the screen (no render target
    // texture) and no scaling by SDL.
    bool canDraw(SDL_Renderer* sdl) const;
    // Draws `image` on the corners (bl, br, tr, tl in the viewport's pixels, as given to
    // SDL_RenderGeometry) in an SDL_BlendMode, after SDL's queued draws; `smooth` for an upright
    // picture (see drawSoftwareQuad). False (nothing drawn) when its pixels are not at hand
    // without a decode, the blend mode is one it has not, or the picture is upright at its own
    // size (SDL's plain copy is as quick and keeps it on whole pixels).
    bool draw(SDL_Renderer* sdl, const Image& image, const SDL_Vertex* corners, int sdlBlendMode,
              bool smooth, std::uint64_t frame);
    // Lets go of pixels of pictures gone.
    void endFrame();
    // Lets go of a picture's pixels (its texture went: they were a readable copy of it).
    void forget(std::uint64_t imageId);
    // Lets go of all pixels not drawn in `frame`.
    void release(std::uint64_t frame);

private:
    struct Held {
        std::shared_ptr<const Image::Pixels> pixels;  // none: a free place
        std::uint64_t id = 0, generation = 0, lastFrame = 0;
        std::weak_ptr<const Image> picture;
    };
    SDL_Surface* target_ = nullptr;
    // A few pictures at a time (the effects on screen): looked through in order.
    std::vector<Held> held_;
    std::size_t lastHit_ = 0;
};

}  // namespace eng

// Renderer: what nodes draw through. Coordinates are window design points (origin bottom-left);
// the implementation maps them to its frame. Draws are batched by texture and blend mode.
#pragma once

#include <cstdint>

#include "engine/base/types.h"

namespace eng {

class Image;

enum class BlendMode { Alpha, Additive, Premultiplied };

// Four corners of a drawn quad in window space: bottom-left, bottom-right, top-right, top-left.
struct Quad {
    Vec2 bl, br, tr, tl;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame(Color4B clear) = 0;
    virtual void endFrame() = 0;
    // Part of `image` (source rectangle in image pixels, y down from the top) onto `dest`.
    virtual void drawImage(const Image& image, const Rect& sourcePixels, const Quad& dest,
                           Color4B tint, BlendMode blend) = 0;
    virtual void drawQuad(const Quad& dest, Color4B color) = 0;
    // Axis-aligned clipping in window space; nested clips intersect.
    virtual void pushClip(const Rect& windowRect) = 0;
    virtual void popClip() = 0;
    // Off-screen drawing for transitions: everything between begin and end goes into a
    // window-sized picture, then shown whole (with opacity) or as a clockwise pie from 12
    // o'clock covering `fraction` (0..1) of the full turn.
    virtual void beginOffscreen() = 0;
    virtual void endOffscreen() = 0;
    virtual void drawOffscreen(std::uint8_t opacity) = 0;
    virtual void drawOffscreenPie(float fraction) = 0;
    // Window size in design points that this renderer maps onto its frame.
    virtual void setViewport(Size windowPoints) = 0;
    // The device lost what it held: every texture (`deviceLost`, as an Android app's GL context
    // going away) or only the contents of render targets. Whatever the renderer made is made
    // again from the pictures when next drawn.
    virtual void graphicsReset(bool /*deviceLost*/) {}
    // The system is short of memory: lets go of what was not drawn in the last frame and can be
    // made again from the pictures.
    virtual void releaseMemory() {}
};

}  // namespace eng

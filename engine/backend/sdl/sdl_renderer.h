// The engine's Renderer over an SDL_Renderer it is given (not owned): a software renderer on a
// surface for headless frames, or a window's accelerated renderer on the desktop. Consecutive
// draws with the same texture and blend mode go out as one SDL_RenderGeometry call. Textures are
// made from an Image's pixels on first draw, kept per Image and remade when its pixels change;
// a texture not drawn for a few seconds of frames is dropped.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/portrait_viewport.h"
#include "engine/render/renderer.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace eng {

class SdlRenderer : public Renderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame(Color4B clear) override;
    void endFrame() override;
    void drawImage(const Image& image, const Rect& sourcePixels, const Quad& dest, Color4B tint,
                   BlendMode blend) override;
    void drawQuad(const Quad& dest, Color4B color) override;
    void pushClip(const Rect& windowRect) override;
    void popClip() override;
    void beginOffscreen() override;
    void endOffscreen() override;
    void drawOffscreen(std::uint8_t opacity) override;
    void drawOffscreenPie(float fraction) override;
    void setViewport(Size windowPoints) override;
    void graphicsReset(bool deviceLost) override;

    // The part of the output the frame is drawn in, in output pixels (a window wider than the
    // game shows it between bars, see portrait_viewport.h); empty: the whole output. The rest is
    // cleared to the frame's clear colour.
    void setFrameArea(PixelRect pixels) { area_ = pixels; }

    // Geometry calls made since beginFrame (for tests and benchmarks: shows batching).
    int drawCallsThisFrame() const { return drawCalls_; }
    std::size_t cachedTextures() const { return textures_.size(); }
    // Textures made from pictures since construction (a reset shows as the pictures made again).
    std::uint64_t texturesMade() const { return texturesMade_; }
    SDL_Renderer* sdlRenderer() const { return sdl_; }

private:
    struct TextureEntry {
        SDL_Texture* texture = nullptr;
        std::uint64_t generation = 0;
        std::uint64_t lastFrame = 0;
    };
    struct ClipPixels {
        int x, y, w, h;
    };
    SDL_Texture* textureFor(const Image& image);
    void flush();
    void applyClip();
    void pushVertex(Vec2 windowPoint, Color4B color, float u, float v);
    void outputSize(int& w, int& h) const;
    // The largest textured triangle, in frame pixels, that SDL can draw from a picture this many
    // texels across.
    double maxTriangleArea(int texels) const;

    SDL_Renderer* sdl_;
    bool software_ = false;
    PixelRect area_;
    Size viewport_{768, 1024};
    float scale_ = 1.0f;     // frame pixels per window point
    float frameHeight_ = 0;  // in pixels, for flipping y
    std::unordered_map<std::uint64_t, TextureEntry> textures_;
    std::uint64_t frame_ = 0;
    std::uint64_t texturesMade_ = 0;
    int drawCalls_ = 0;

    // The batch being gathered.
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    BlendMode batchBlend_ = BlendMode::Alpha;

    std::vector<ClipPixels> clips_;
    SDL_Texture* offscreen_ = nullptr;
    int offscreenW_ = 0, offscreenH_ = 0;
    SDL_Texture* previousTarget_ = nullptr;
    bool inOffscreen_ = false;
};

}  // namespace eng

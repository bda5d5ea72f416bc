#include "engine/backend/sdl/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/backend/sdl/triangle_clip.h"
#include "engine/base/hash64.h"
#include "engine/base/log.h"
#include "engine/render/image.h"

namespace eng {
namespace {

// SDL 2's software rasteriser keeps one term of its texture interpolation in a 32-bit int: a
// texel coordinate times eight times the triangle's area in pixels. Past 2^31 it wraps and the
// blitter reads far outside the picture (a crash, or a black wedge and a garbled band), so
// textured triangles are kept within a quarter of that range there.
// Texels times pixel area: 2^29 over that factor of eight.
constexpr double kSoftwareTexelAreaLimit = 536870912.0 / 8.0;

// A faded, stretched or mirrored copy is only worth keeping while its picture is shown that way.
constexpr std::uint64_t kCopyIdleFrames = 60;

// On the software renderer a picture's pixels go once it has been drawn as its texture is (no
// copy wanted) this many frames in a row.
constexpr std::uint64_t kPlainFramesBeforeLettingGo = 30;

// SDL_RenderGeometry, whose refusal would otherwise leave a batch undrawn without a word.
void sendGeometry(SDL_Renderer* sdl, SDL_Texture* texture, const SDL_Vertex* vertices,
                  int vertexCount, const int* indices, int indexCount) {
    if (SDL_RenderGeometry(sdl, texture, vertices, vertexCount, indices, indexCount) == 0) return;
    warnOnce(LogCategory::General, "render-geometry",
             std::string("renderer: SDL refused a draw, which is left out: ") + SDL_GetError());
}

SDL_BlendMode sdlBlend(BlendMode blend) {
    switch (blend) {
        case BlendMode::Additive: return SDL_BLENDMODE_ADD;
        case BlendMode::Premultiplied:
            return SDL_ComposeCustomBlendMode(
                SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        case BlendMode::Alpha: break;
    }
    return SDL_BLENDMODE_BLEND;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : sdl_(renderer) {
    batchMode_ = SDL_BLENDMODE_BLEND;
    vertices_.reserve(4096);
    indices_.reserve(6144);
    stagedQuads_.reserve(1024);
    // Every draw of a frame waits in deferred_ until its end: room for a busy one (four
    // celebrations are some 500 draws), so that a frame with more draws than any before does
    // not grow it.
    deferred_.reserve(1024);
    // Batches move between slots as they join: slots for a busy frame, each big enough for a
    // picture's pieces, so that a steady frame allocates nothing.
    batches_.resize(128);
    for (Batch& b : batches_) {
        b.vertices.reserve(512);
        b.indices.reserve(768);
        b.quads.reserve(128);
    }
    SDL_RendererInfo info{};
    software_ =
        sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    foldDims_ = !software_;
    keepsFrame_ = !software_;
    cutsPieces_ = !software_;
    pieceVertices_.reserve(4096);
    pieceIndices_.reserve(6144);
    rectsOf_.reserve(64);
    rectStarts_.reserve(64);
    sent_.reserve(256);
    lastSent_.reserve(256);
    sentQuads_.reserve(4096);
    lastSentQuads_.reserve(4096);
    keptSent_.reserve(256);
    keptSentQuads_.reserve(4096);
    matched_.reserve(256);
    changed_.reserve(64);
    int w = 0, h = 0;
    outputSize(w, h);
    frameHeight_ = static_cast<float>(h);
    scale_ = w > 0 ? static_cast<float>(w) / viewport_.width : 1.0f;
}

SdlRenderer::~SdlRenderer() {
    for (auto& [id, entry] : textures_) SDL_DestroyTexture(entry.texture);
    for (auto& [id, copy] : copies_) SDL_DestroyTexture(copy.texture);
    if (offscreen_) SDL_DestroyTexture(offscreen_);
    if (kept_) SDL_DestroyTexture(kept_);
}

void SdlRenderer::destroy(SDL_Texture* texture) {
    // Another texture may come at the same address: the kept frame no longer holds.
    SDL_DestroyTexture(texture);
    ++texturesGone_;
}

double SdlRenderer::maxTriangleArea(int texels) const {
    if (!software_ || texels <= 0) return 1e30;
    return kSoftwareTexelAreaLimit / static_cast<double>(texels);
}

void SdlRenderer::outputSize(int& w, int& h) const {
    w = h = 0;
    if (area_.width > 0 && area_.height > 0) {
        w = area_.width;
        h = area_.height;
    } else if (sdl_) {
        SDL_GetRendererOutputSize(sdl_, &w, &h);
    }
}

void SdlRenderer::setViewport(Size windowPoints) {
    if (windowPoints.width > 0 && windowPoints.height > 0) viewport_ = windowPoints;
}

void SdlRenderer::beginFrame(Color4B clear) {
    ++frame_;
    clearPending_ = false;
    clearQueued_ = false;
    drawCalls_ = 0;
    pixelsSent_ = pixelsBlended_ = 0;
    deferring_ = false;
    deferred_.clear();
    vertices_.clear();
    indices_.clear();
    batchCount_ = 0;
    clips_.clear();
    inOffscreen_ = false;
    SDL_SetRenderTarget(sdl_, nullptr);
    SDL_RenderSetClipRect(sdl_, nullptr);
    int w = 0, h = 0;
    outputSize(w, h);
    frameHeight_ = static_cast<float>(h);
    scale_ = w > 0 ? static_cast<float>(w) / viewport_.width : 1.0f;
    clear_ = clear;
    int ow = 0, oh = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    const bool bars =
        area_.width > 0 && area_.height > 0 && (area_.width != ow || area_.height != oh);
    if (bars) {
        // The whole output, bars included, whatever the viewport.
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl_, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderClear(sdl_);
        pixelsSent_ += static_cast<double>(ow) * oh;
    } else {
        // The frame is kept whole and drawn at its end, cleared only where no opaque picture
        // covers it (the clear is a screen of fill the picture over it sends again).
        clearPending_ = true;
        deferring_ = true;
    }
    if (area_.width > 0 && area_.height > 0) {
        const SDL_Rect r{area_.x, area_.y, area_.width, area_.height};
        SDL_RenderSetViewport(sdl_, &r);
    } else {
        SDL_RenderSetViewport(sdl_, nullptr);
    }
}

void SdlRenderer::endFrame() {
    if (deferring_) drawDeferred();
    if (inOffscreen_) endOffscreen();
    flush();
    clips_.clear();
    SDL_RenderSetClipRect(sdl_, nullptr);
    trimTextures(textureBudget());
    quads_.endFrame();
    // Copies go with their picture, or once no frame has drawn them for a while.
    for (auto it = copies_.begin(); it != copies_.end();) {
        if (it->second.picture.expired() || it->second.lastFrame + kCopyIdleFrames < frame_) {
            destroy(it->second.texture);
            it = copies_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::drawDeferred() {
    flush();
    deferring_ = false;
    // Every missing picture is queued by now; each draw below waits only for its own.
    std::vector<Deferred> draws;
    draws.swap(deferred_);
    std::uint8_t kept = 255;
    const std::size_t dim = dimToFold(draws, kept);
    const auto dimmed = [kept](Color4B c) {
        const auto mul = [kept](std::uint8_t v) {
            return static_cast<std::uint8_t>((v * kept + 127) / 255);
        };
        return Color4B{mul(c.r), mul(c.g), mul(c.b), c.a};
    };
    if (dim < draws.size()) clear_ = dimmed(clear_);
    if (clearPending_) clearUncovered(draws);
    replaying_ = true;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const Deferred& d = draws[i];
        replayIndex_ = i;
        if (i == dim) continue;  // folded into what lies under it
        const Color4B color = i < dim ? dimmed(d.color) : d.color;
        switch (d.kind) {
            case Deferred::Kind::Image: drawImage(*d.image, d.rect, d.quad, color, d.blend); break;
            case Deferred::Kind::Quad: drawQuad(d.quad, color); break;
            case Deferred::Kind::PushClip: pushClip(d.rect); break;
            case Deferred::Kind::PopClip: popClip(); break;
            case Deferred::Kind::BeginOff: beginOffscreen(); break;
            case Deferred::Kind::EndOff: endOffscreen(); break;
            case Deferred::Kind::DrawOff: drawOffscreen(d.color.a); break;
            case Deferred::Kind::DrawPie: drawOffscreenPie(d.value); break;
        }
    }
    replaying_ = false;
    covers_.clear();
    draws.clear();
    deferred_.swap(draws);  // keeps the capacity for the next frame that needs it
}

std::size_t SdlRenderer::dimToFold(const std::vector<Deferred>& draws, std::uint8_t& kept) {
    // A see-through black picture over the whole frame (a popup's dimming backdrop) only
    // darkens what lies under it, by the same factor everywhere, whatever blending drew that:
    // those draws and the clear are darkened instead, and the backdrop, a whole screen of
    // blending, is never sent.
    if (!foldDims_) return draws.size();
    int w = 0, h = 0;
    outputSize(w, h);
    std::size_t found = draws.size();
    int clipDepth = 0;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const Deferred& d = draws[i];
        switch (d.kind) {
            case Deferred::Kind::PushClip: ++clipDepth; break;
            case Deferred::Kind::PopClip: clipDepth = std::max(0, clipDepth - 1); break;
            case Deferred::Kind::Image: {
                if (clipDepth > 0 || d.blend != BlendMode::Alpha) break;
                const TextureEntry* e = entryOf(*d.image);
                if (!e || !e->cover.flat || !d.image->isCurrent(e->generation)) break;
                const Color4B c = e->cover.flatColor;
                const int alpha = (c.a * d.color.a + 127) / 255;
                if (c.r != 0 || c.g != 0 || c.b != 0 || alpha == 255) break;
                float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
                bool upright = true;
                const SDL_Vertex v[4] = {
                    vertex(d.quad.bl, d.color, 0, 0), vertex(d.quad.br, d.color, 0, 0),
                    vertex(d.quad.tr, d.color, 0, 0), vertex(d.quad.tl, d.color, 0, 0)};
                for (const SDL_Vertex& p : v) {
                    x0 = std::min(x0, p.position.x);
                    y0 = std::min(y0, p.position.y);
                    x1 = std::max(x1, p.position.x);
                    y1 = std::max(y1, p.position.y);
                }
                upright = v[0].position.y == v[1].position.y &&
                          v[3].position.y == v[2].position.y &&
                          v[0].position.x == v[3].position.x && v[1].position.x == v[2].position.x;
                if (!upright || x0 > 0 || y0 > 0 || x1 < static_cast<float>(w) ||
                    y1 < static_cast<float>(h))
                    break;
                kept = static_cast<std::uint8_t>(255 - alpha);
                found = i;
                break;
            }
            case Deferred::Kind::BeginOff:
            case Deferred::Kind::EndOff:
            case Deferred::Kind::DrawOff:
            case Deferred::Kind::DrawPie:
                // What goes through the off-screen picture is not tinted on its way.
                found = draws.size();
                return found;
            case Deferred::Kind::Quad: break;
        }
    }
    return found;
}

SdlRenderer::ClipPixels SdlRenderer::clipPixels(const Rect& windowRect) const {
    // Window points (y up) to frame pixels (y down), rounded outwards by at most half a pixel.
    const int x0 = static_cast<int>(std::lround(windowRect.minX() * scale_));
    const int x1 = static_cast<int>(std::lround(windowRect.maxX() * scale_));
    const int y0 = static_cast<int>(std::lround(frameHeight_ - windowRect.maxY() * scale_));
    const int y1 = static_cast<int>(std::lround(frameHeight_ - windowRect.minY() * scale_));
    return {x0, y0, x1 - x0, y1 - y0};
}

void SdlRenderer::clearUncovered(const std::vector<Deferred>& draws) {
    clearPending_ = false;
    int w = 0, h = 0;
    outputSize(w, h);
    // Pixels an opaque picture of this frame fills whole, whatever lies under them: an opaque
    // picture, or an opaque run of rows of one, upright, at full opacity, inside its clip.
    // Kept from frame to frame: a steady frame allocates nothing.
    std::vector<Box>& covers = coverBoxes_;
    std::vector<Box>& clips = clipBoxes_;
    covers.clear();
    clips.clear();
    bool offscreen = false;
    covers_.clear();
    for (std::size_t index = 0; index < draws.size(); ++index) {
        const Deferred& d = draws[index];
        switch (d.kind) {
            case Deferred::Kind::PushClip: {
                const ClipPixels c = clipPixels(d.rect);
                Box b{c.x, c.y, c.x + c.w, c.y + c.h};
                if (!clips.empty()) {
                    b.x0 = std::max(b.x0, clips.back().x0);
                    b.y0 = std::max(b.y0, clips.back().y0);
                    b.x1 = std::min(b.x1, clips.back().x1);
                    b.y1 = std::min(b.y1, clips.back().y1);
                }
                clips.push_back(b);
                break;
            }
            case Deferred::Kind::PopClip:
                if (!clips.empty()) clips.pop_back();
                break;
            case Deferred::Kind::Image: {
                if (d.color.a != 255 || d.blend == BlendMode::Additive) break;
                const TextureEntry* e = entryOf(*d.image);
                if (!e || (!e->cover.opaque && e->cover.bands.empty()) ||
                    !d.image->isCurrent(e->generation))
                    break;
                const SDL_Vertex tl = vertex(d.quad.tl, d.color, 0, 0),
                                 tr = vertex(d.quad.tr, d.color, 0, 0),
                                 bl = vertex(d.quad.bl, d.color, 0, 0),
                                 br = vertex(d.quad.br, d.color, 0, 0);
                if (tl.position.y != tr.position.y || bl.position.y != br.position.y ||
                    tl.position.x != bl.position.x || tr.position.x != br.position.x)
                    break;
                const float left = std::min(tl.position.x, tr.position.x),
                            right = std::max(tl.position.x, tr.position.x);
                const auto add = [&](float ya, float yb, float xa, float xb) {
                    Box b{static_cast<int>(std::ceil(xa)),
                          static_cast<int>(std::ceil(std::min(ya, yb))),
                          static_cast<int>(std::floor(xb)),
                          static_cast<int>(std::floor(std::max(ya, yb)))};
                    if (!clips.empty()) {
                        b.x0 = std::max(b.x0, clips.back().x0);
                        b.y0 = std::max(b.y0, clips.back().y0);
                        b.x1 = std::min(b.x1, clips.back().x1);
                        b.y1 = std::min(b.y1, clips.back().y1);
                    }
                    b = {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, w),
                         std::min(b.y1, h)};
                    // Small ones are not worth the cutting.
                    if (b.x1 > b.x0 && b.y1 > b.y0 &&
                        static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0) * 64.0 >=
                            static_cast<double>(w) * h) {
                        covers.push_back(b);
                        covers_.push_back({b.x0, b.y0, b.x1, b.y1, index});
                    }
                };
                if (e->cover.opaque) {
                    add(tl.position.y, bl.position.y, left, right);
                    break;
                }
                // Bands describe the whole picture's rows, from its top (tl) to its bottom (bl).
                const float ih = static_cast<float>(d.image->height());
                if (d.rect.origin.x != 0 || d.rect.origin.y != 0 ||
                    d.rect.size.width != static_cast<float>(d.image->width()) ||
                    d.rect.size.height != ih)
                    break;
                const int ph = d.image->pixelHeight();
                const int pw = d.image->pixelWidth();
                for (const RowBand& band : e->cover.bands) {
                    const bool middle = band.kind == RowBand::Kind::Mixed && band.in1 > band.in0;
                    if ((band.kind != RowBand::Kind::Opaque && !middle) || ph <= 0 || pw <= 0)
                        continue;
                    const float f0 = static_cast<float>(band.row0) / static_cast<float>(ph);
                    const float f1 = static_cast<float>(band.row1) / static_cast<float>(ph);
                    float x0 = left, x1 = right;
                    if (middle) {
                        // Columns from the picture's left (tl) to its right (tr).
                        const float g0 = static_cast<float>(band.in0) / static_cast<float>(pw);
                        const float g1 = static_cast<float>(band.in1) / static_cast<float>(pw);
                        const float a = tl.position.x + (tr.position.x - tl.position.x) * g0;
                        const float b = tl.position.x + (tr.position.x - tl.position.x) * g1;
                        x0 = std::min(a, b);
                        x1 = std::max(a, b);
                    }
                    add(tl.position.y + (bl.position.y - tl.position.y) * f0,
                        tl.position.y + (bl.position.y - tl.position.y) * f1, x0, x1);
                }
                break;
            }
            case Deferred::Kind::BeginOff:
            case Deferred::Kind::EndOff:
            case Deferred::Kind::DrawOff:
            case Deferred::Kind::DrawPie: offscreen = true; break;
            case Deferred::Kind::Quad: break;
        }
    }
    // The frame less every cover, as rectangles.
    std::vector<Box>& open = openBoxes_;
    open.assign(1, {0, 0, w, h});
    if (offscreen) {
        covers.clear();
        covers_.clear();
    }
    for (const Box& c : covers) {
        std::vector<Box>& next = nextBoxes_;
        next.clear();
        for (const Box& o : open) {
            if (c.x1 <= o.x0 || c.x0 >= o.x1 || c.y1 <= o.y0 || c.y0 >= o.y1) {
                next.push_back(o);
                continue;
            }
            if (c.y0 > o.y0) next.push_back({o.x0, o.y0, o.x1, c.y0});
            if (c.y1 < o.y1) next.push_back({o.x0, c.y1, o.x1, o.y1});
            const int y0 = std::max(o.y0, c.y0), y1 = std::min(o.y1, c.y1);
            if (c.x0 > o.x0) next.push_back({o.x0, y0, c.x0, y1});
            if (c.x1 < o.x1) next.push_back({c.x1, y0, o.x1, y1});
        }
        open.swap(next);
        if (open.size() > 32) break;  // too ragged: the rest is cleared as it is
    }
    // Sent with the frame's first batches (see flushOverClear).
    clearQueued_ = true;
    fillRects_.clear();
    clearWhole_ = open.size() == 1 && open[0].x0 == 0 && open[0].y0 == 0 && open[0].x1 == w &&
                  open[0].y1 == h;
    if (clearWhole_) return;
    for (const Box& o : open) fillRects_.push_back({o.x0, o.y0, o.x1 - o.x0, o.y1 - o.y0});
}

void SdlRenderer::sendClear(bool whole) {
    int w = 0, h = 0;
    outputSize(w, h);
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, clear_.r, clear_.g, clear_.b, clear_.a);
    if (whole || clearWhole_) {
        SDL_RenderClear(sdl_);
        pixelsSent_ += static_cast<double>(w) * h;
        return;
    }
    for (const SDL_Rect& r : fillRects_) pixelsSent_ += static_cast<double>(r.w) * r.h;
    if (!fillRects_.empty())
        SDL_RenderFillRects(sdl_, fillRects_.data(), static_cast<int>(fillRects_.size()));
}

SdlRenderer::Deferred& SdlRenderer::defer(Deferred::Kind kind) {
    deferred_.emplace_back();
    deferred_.back().kind = kind;
    return deferred_.back();
}

void SdlRenderer::destroyTexture(std::unordered_map<std::uint64_t, TextureEntry>::iterator it) {
    quads_.forget(it->first);
    destroy(it->second.texture);
    textureBytes_ -= it->second.bytes;
    textures_.erase(it);
}

std::size_t SdlRenderer::textureBudget() const {
    if (textureBudget_ > 0) return textureBudget_;
    int w = 0, h = 0;
    outputSize(w, h);
    const double pixels = std::max(static_cast<double>(w) * h,
                                   static_cast<double>(viewport_.width) * viewport_.height);
    return static_cast<std::size_t>(3.0 * 4.0 * pixels);
}

void SdlRenderer::trimTextures(std::size_t budget) {
    // A picture that is gone takes its texture along.
    for (auto it = textures_.begin(); it != textures_.end();) {
        auto here = it++;
        if (here->second.picture.expired()) destroyTexture(here);
    }
    // Then the least recently drawn, down to the budget; what this frame drew stays.
    while (textureBytes_ > budget) {
        auto oldest = textures_.end();
        for (auto it = textures_.begin(); it != textures_.end(); ++it)
            if (it->second.lastFrame < frame_ &&
                (oldest == textures_.end() || it->second.lastFrame < oldest->second.lastFrame))
                oldest = it;
        if (oldest == textures_.end()) break;
        destroyTexture(oldest);
    }
}

SdlRenderer::TextureEntry* SdlRenderer::entryOf(const Image& image) {
    auto it = textures_.find(image.id());
    return it == textures_.end() ? nullptr : &it->second;
}

SDL_Texture* SdlRenderer::currentTexture(const Image& image) {
    auto it = textures_.find(image.id());
    if (it == textures_.end() || !image.isCurrent(it->second.generation)) return nullptr;
    it->second.lastFrame = frame_;
    return it->second.texture;
}

SDL_Texture* SdlRenderer::textureFor(const Image& image) {
    if (SDL_Texture* texture = currentTexture(image)) return texture;
    // Decodes now, or waits for the worker at it.
    const std::shared_ptr<const Image::Pixels> px = image.pixels();
    if (px->rgba.empty() || px->width <= 0 || px->height <= 0) return nullptr;
    auto it = textures_.find(image.id());
    if (it != textures_.end()) {
        if (it->second.generation == px->generation) {
            it->second.lastFrame = frame_;
            return it->second.texture;
        }
        flush();  // the batch may still refer to the old texture
        destroyTexture(it);
    }
    SDL_Texture* texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             px->width, px->height);
    if (!texture) return nullptr;
    ++texturesMade_;
    SDL_UpdateTexture(texture, nullptr, px->rgba.data(), px->width * 4);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    TextureEntry& entry = textures_[image.id()];
    entry.texture = texture;
    entry.generation = px->generation;
    entry.lastFrame = frame_;
    entry.bytes = px->rgba.size();
    entry.picture = image.weak_from_this();
    entry.uploadedFrame = frame_;
    entry.cover = px->cover;  // found where the pixels were decoded
    textureBytes_ += entry.bytes;
    // The texture holds the picture now; the cache's copy of its pixels would only double it.
    // The software renderer may still want them for a copy (see drawImage).
    if (!software_) {
        image.letPixelsGo(px->generation);
        entry.pixelsLetGo = true;
    }
    return texture;
}

void SdlRenderer::pushVertex(Vec2 p, Color4B c, float u, float v) {
    vertices_.push_back(vertex(p, c, u, v));
}

bool SdlRenderer::pushQuad(const SDL_Vertex* in) {
    // What lies outside the frame (or the clip) is never sent. The frame in pixels, cut down
    // to the clip.
    int w = 0, h = 0;
    outputSize(w, h);
    float fx0 = 0, fy0 = 0, fx1 = static_cast<float>(w), fy1 = static_cast<float>(h);
    if (!clips_.empty()) {
        const ClipPixels& c = clips_.back();
        fx0 = std::max(fx0, static_cast<float>(c.x));
        fy0 = std::max(fy0, static_cast<float>(c.y));
        fx1 = std::min(fx1, static_cast<float>(c.x + c.w));
        fy1 = std::min(fy1, static_cast<float>(c.y + c.h));
    }
    float minX = in[0].position.x, maxX = minX, minY = in[0].position.y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, in[i].position.x);
        maxX = std::max(maxX, in[i].position.x);
        minY = std::min(minY, in[i].position.y);
        maxY = std::max(maxY, in[i].position.y);
    }
    if (w > 0 && h > 0 && (maxX <= fx0 || minX >= fx1 || maxY <= fy0 || minY >= fy1)) return false;
    SDL_Vertex v[4] = {in[0], in[1], in[2], in[3]};  // bl, br, tr, tl
    // An upright quad reaching past the edges is cut there, its texture coordinates with it.
    // Not on the software renderer, which cuts its copies itself and whose copies of cut
    // pieces would round their source rows differently.
    const bool upright = v[0].position.y == v[1].position.y && v[3].position.y == v[2].position.y &&
                         v[0].position.x == v[3].position.x && v[1].position.x == v[2].position.x &&
                         v[0].position.x < v[1].position.x && v[3].position.y < v[0].position.y;
    if (!software_ && upright && w > 0 && h > 0 &&
        (minX < fx0 || maxX > fx1 || minY < fy0 || maxY > fy1)) {
        const float x0 = std::max(minX, fx0), x1 = std::min(maxX, fx1);
        const float y0 = std::max(minY, fy0), y1 = std::min(maxY, fy1);
        const auto along = [](float a, float b, float t) { return inTexture(a + (b - a) * t); };
        const float sx0 = (x0 - minX) / (maxX - minX), sx1 = (x1 - minX) / (maxX - minX);
        const float sy0 = (y0 - minY) / (maxY - minY), sy1 = (y1 - minY) / (maxY - minY);
        // Texture coordinates at the left and right (from bl to br) and top and bottom (tl to
        // bl) of the quad; the picture may run either way.
        const float uL = in[0].tex_coord.x, uR = in[1].tex_coord.x;
        const float vT = in[3].tex_coord.y, vB = in[0].tex_coord.y;
        const float u0 = along(uL, uR, sx0), u1 = along(uL, uR, sx1);
        const float t0 = along(vT, vB, sy0), t1 = along(vT, vB, sy1);
        v[0].position = {x0, y1};
        v[1].position = {x1, y1};
        v[2].position = {x1, y0};
        v[3].position = {x0, y0};
        v[0].tex_coord = {u0, t1};
        v[1].tex_coord = {u1, t1};
        v[2].tex_coord = {u1, t0};
        v[3].tex_coord = {u0, t0};
    }
    if (upright && replaying_ && !covers_.empty()) {
        // Parts a later draw covers opaquely are never seen: left out (on the software
        // renderer only a quad covered whole, as cut copies would round differently).
        std::vector<Part>& parts = parts_;
        parts.assign(1, {v[0].position.x, v[3].position.y, v[1].position.x, v[0].position.y});
        bool cut = false;
        for (const Cover& c : covers_) {
            if (c.draw <= replayIndex_) continue;
            const float cx0 = static_cast<float>(c.x0), cy0 = static_cast<float>(c.y0),
                        cx1 = static_cast<float>(c.x1), cy1 = static_cast<float>(c.y1);
            if (software_) {
                const Part& p = parts[0];
                if (p.x0 >= cx0 && p.x1 <= cx1 && p.y0 >= cy0 && p.y1 <= cy1) return false;
                continue;
            }
            std::size_t n = parts.size();
            for (std::size_t i = 0; i < n;) {
                const Part p = parts[i];
                if (cx1 <= p.x0 || cx0 >= p.x1 || cy1 <= p.y0 || cy0 >= p.y1) {
                    ++i;
                    continue;
                }
                cut = true;
                // Out of the parts still to be checked; pieces pushed since stay.
                parts[i] = parts[--n];
                parts[n] = parts.back();
                parts.pop_back();
                if (cy0 > p.y0) parts.push_back({p.x0, p.y0, p.x1, cy0});
                if (cy1 < p.y1) parts.push_back({p.x0, cy1, p.x1, p.y1});
                const float y0 = std::max(p.y0, cy0), y1 = std::min(p.y1, cy1);
                if (cx0 > p.x0) parts.push_back({p.x0, y0, cx0, y1});
                if (cx1 < p.x1) parts.push_back({cx1, y0, p.x1, y1});
            }
            if (parts.empty()) return false;
        }
        if (cut) {
            const float qx0 = v[0].position.x, qx1 = v[1].position.x;
            const float qy0 = v[3].position.y, qy1 = v[0].position.y;
            const float uL = v[0].tex_coord.x, uR = v[1].tex_coord.x;
            const float vT = v[3].tex_coord.y, vB = v[0].tex_coord.y;
            for (const Part& p : parts) {
                const float u0 = inTexture(uL + (uR - uL) * (p.x0 - qx0) / (qx1 - qx0));
                const float u1 = inTexture(uL + (uR - uL) * (p.x1 - qx0) / (qx1 - qx0));
                const float t0 = inTexture(vT + (vB - vT) * (p.y0 - qy0) / (qy1 - qy0));
                const float t1 = inTexture(vT + (vB - vT) * (p.y1 - qy0) / (qy1 - qy0));
                SDL_Vertex q[4] = {v[0], v[1], v[2], v[3]};
                q[0].position = {p.x0, p.y1};
                q[1].position = {p.x1, p.y1};
                q[2].position = {p.x1, p.y0};
                q[3].position = {p.x0, p.y0};
                q[0].tex_coord = {u0, t1};
                q[1].tex_coord = {u1, t1};
                q[2].tex_coord = {u1, t0};
                q[3].tex_coord = {u0, t0};
                const int base = static_cast<int>(vertices_.size());
                vertices_.insert(vertices_.end(), q, q + 4);
                for (int i : {3, 2, 1, 3, 1, 0}) indices_.push_back(base + i);
            }
            return true;
        }
    }
    const int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), v, v + 4);
    // Split along the top-left to bottom-right diagonal: SDL's software renderer then copies an
    // upright picture pixel for pixel instead of rasterising two triangles, which would repeat
    // one row and lose another.
    for (int i : {3, 2, 1, 3, 1, 0}) indices_.push_back(base + i);
    return true;
}

void SdlRenderer::useBatch(SDL_Texture* texture, int mode) {
    if (texture == batchTexture_ && mode == batchMode_) return;
    commitStaged();
    batchTexture_ = texture;
    batchMode_ = mode;
}

SDL_Texture* SdlRenderer::copyFor(const Image& image, TextureEntry& entry, int w, int h,
                                  std::uint8_t alpha, bool flipX, bool flipY) {
    if (w <= 0 || h <= 0) return nullptr;
    // Only a look that holds from one frame to the next is worth a copy: a fade, a zoom, or
    // particles each at their own opacity keep SDL's own paths rather than rewrite the copy
    // every frame; so does a picture decoded again meanwhile.
    const int flips = (flipX ? 1 : 0) | (flipY ? 2 : 0);
    const bool same = entry.askedW == w && entry.askedH == h && entry.askedAlpha == alpha &&
                      entry.askedFlips == flips;
    const bool held = same && entry.askedFrame + 1 == frame_ && entry.uploadedFrame < frame_;
    if (entry.askedFrame == frame_ && !same) {
        entry.askedW = entry.askedH = 0;  // several looks this frame: none holds
    } else {
        entry.askedW = w;
        entry.askedH = h;
        entry.askedAlpha = alpha;
        entry.askedFlips = flips;
    }
    entry.askedFrame = frame_;
    auto found = copies_.find(image.id());
    if (found != copies_.end() && image.isCurrent(found->second.generation) &&
        found->second.w == w && found->second.h == h && found->second.alpha == alpha &&
        found->second.flips == flips) {
        found->second.lastFrame = frame_;
        return found->second.texture;
    }
    if (!held) return nullptr;
    if (!image.isReady()) {
        // Never a decode for a copy here: the pixels (let go once the texture took them) come
        // back from a worker, and the copy is made in a frame after.
        image.prefetch(0.0f);
        return nullptr;
    }
    entry.plainSince = 0;
    const std::shared_ptr<const Image::Pixels> pixels = image.pixels();
    if (pixels->generation != entry.generation || pixels->rgba.empty()) return nullptr;
    CopyEntry& copy = found != copies_.end() ? found->second : copies_[image.id()];
    if (copy.texture) {
        flush();  // a batch may still refer to the old copy
        destroy(copy.texture);
    }
    copy = {};
    copy.texture =
        SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (copy.texture) SDL_SetTextureScaleMode(copy.texture, SDL_ScaleModeLinear);
    void* out = nullptr;
    int pitch = 0;
    if (!copy.texture || SDL_LockTexture(copy.texture, nullptr, &out, &pitch) != 0) {
        if (copy.texture) destroy(copy.texture);
        copies_.erase(image.id());
        return nullptr;
    }
    const int pw = pixels->width, ph = pixels->height;
    const bool stretched = w != pw || h != ph;
    const std::uint8_t* px = pixels->rgba.data();
    // The same sum as SDL's own modulation, alpha times the opacity over 255 rounded down, into
    // the copy itself (mirrored as asked) or, to be stretched, into a scratch picture.
    if (stretched && alpha < 255) scratch_.resize(static_cast<std::size_t>(pw) * ph * 4);
    if (!stretched || alpha < 255) {
        for (int y = 0; y < ph; ++y) {
            const std::uint8_t* src = px + static_cast<std::size_t>(y) * pw * 4;
            const int row = flipY ? ph - 1 - y : y;
            std::uint8_t* dst =
                stretched ? scratch_.data() + static_cast<std::size_t>(y) * pw * 4
                          : static_cast<std::uint8_t*>(out) + static_cast<std::size_t>(row) * pitch;
            for (int x = 0; x < pw; ++x) {
                const std::uint8_t* from = src + x * 4;
                std::uint8_t* to = dst + (flipX ? pw - 1 - x : x) * 4;
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = alpha < 255 ? static_cast<std::uint8_t>(from[3] * alpha / 255) : from[3];
            }
        }
        if (stretched) px = scratch_.data();
    }
    bool ok = true;
    if (stretched) {
        // SDL's own linear stretch, the one it would otherwise run for this draw every frame.
        // (SDL's surface wants writable pixels; a stretch only reads its source.)
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(px), pw, ph, 32, pw * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* to =
            SDL_CreateRGBSurfaceWithFormatFrom(out, w, h, 32, pitch, SDL_PIXELFORMAT_RGBA32);
        ok = from && to && SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0;
        SDL_FreeSurface(from);
        SDL_FreeSurface(to);
    }
    SDL_UnlockTexture(copy.texture);
    if (!ok) {
        destroy(copy.texture);
        copies_.erase(image.id());
        return nullptr;
    }
    copy.generation = pixels->generation;
    copy.picture = image.weak_from_this();
    copy.w = w;
    copy.h = h;
    copy.alpha = alpha;
    copy.flips = flips;
    copy.lastFrame = frame_;
    return copy.texture;
}

SDL_Vertex SdlRenderer::vertex(Vec2 p, Color4B c, float u, float v) const {
    SDL_Vertex vx;
    // Snapped to 1/64 pixel: a quarter turn computed in floats lands a hair off the pixel grid,
    // and the software rasteriser would then shift one of the quad's two triangles by a pixel.
    vx.position.x = std::round(p.x * scale_ * 64.0f) / 64.0f;
    vx.position.y = std::round((frameHeight_ - p.y * scale_) * 64.0f) / 64.0f;
    vx.color = SDL_Color{c.r, c.g, c.b, c.a};
    vx.tex_coord.x = u;
    vx.tex_coord.y = v;
    return vx;
}

double SdlRenderer::screensSentThisFrame() const {
    int w = 0, h = 0;
    outputSize(w, h);
    return w > 0 && h > 0 ? pixelsSent_ / (static_cast<double>(w) * h) : 0.0;
}

double SdlRenderer::screensBlendedThisFrame() const {
    int w = 0, h = 0;
    outputSize(w, h);
    return w > 0 && h > 0 ? pixelsBlended_ / (static_cast<double>(w) * h) : 0.0;
}

double SdlRenderer::areaOf(const SDL_Vertex* v, const int* idx, int count) {
    double area = 0;
    for (int i = 0; i + 2 < count; i += 3) {
        const SDL_FPoint a = v[idx[i]].position, b = v[idx[i + 1]].position,
                         c = v[idx[i + 2]].position;
        area += 0.5 * std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) -
                                (double(b.y) - a.y) * (double(c.x) - a.x));
    }
    return area;
}

void SdlRenderer::countSent(const SDL_Vertex* v, const int* idx, int count, bool blended) {
    const double area = areaOf(v, idx, count);
    pixelsSent_ += area;
    if (blended) pixelsBlended_ += area;
}

void SdlRenderer::commitStaged() {
    if (indices_.empty()) return;
    // Each quad is six indices.
    std::vector<Bounds>& staged = stagedQuads_;
    staged.clear();
    Bounds all{1e30f, 1e30f, -1e30f, -1e30f};
    for (std::size_t i = 0; i + 6 <= indices_.size(); i += 6) {
        Bounds b{1e30f, 1e30f, -1e30f, -1e30f};
        for (std::size_t k = i; k < i + 6; ++k) {
            const SDL_FPoint p = vertices_[static_cast<std::size_t>(indices_[k])].position;
            b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x),
                 std::max(b.y1, p.y)};
        }
        staged.push_back(b);
        all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
               std::max(all.y1, b.y1)};
    }
    // A pixel's margin: rasterisers round edges their own way.
    const auto meet = [](const Bounds& a, const Bounds& b) {
        return a.x0 < b.x1 + 1 && b.x0 < a.x1 + 1 && a.y0 < b.y1 + 1 && b.y0 < a.y1 + 1;
    };
    const bool clipped = !clips_.empty();
    const ClipPixels clip = clipped ? clips_.back() : ClipPixels{0, 0, 0, 0};
    const auto sameKind = [&](const Batch& b) {
        return b.texture == batchTexture_ && b.mode == batchMode_ && b.clipped == clipped &&
               (!clipped || (b.clip.x == clip.x && b.clip.y == clip.y && b.clip.w == clip.w &&
                             b.clip.h == clip.h));
    };
    // Whether any of the quads `these` (within `box`) overlaps one of batch b's.
    const auto overlap = [&](const Batch& b, const std::vector<Bounds>& these, const Bounds& box) {
        if (!meet(b.bounds, box)) return false;
        for (const Bounds& q : b.quads) {
            if (!meet(q, box)) continue;
            for (const Bounds& n : these)
                if (meet(q, n)) return true;
        }
        return false;
    };
    // The latest batch of the same kind, a few back at most. The run joins it when nothing
    // since overlaps the run; otherwise the batch may move to the end, when nothing since
    // overlaps the batch (the found objects in the picture and the same ones in the tray).
    constexpr std::size_t kLookBack = 32;
    Batch* into = nullptr;
    bool blocked = false;
    // Newest first; n is one past the index, so the count never wraps below zero.
    for (std::size_t n = batchCount_; n > 0 && batchCount_ - n < kLookBack; --n) {
        const std::size_t k = n - 1;
        Batch& b = batches_[k];
        if (sameKind(b)) {
            bool canMove = !blocked;
            for (std::size_t j = k + 1; j < batchCount_ && !canMove; ++j)
                if (overlap(batches_[j], b.quads, b.bounds))
                    break;
                else if (j + 1 == batchCount_)
                    canMove = true;
            if (!canMove) break;
            if (blocked) {
                // Copied into a new last batch, its place left empty: each slot keeps the
                // kind of batch it holds from frame to frame, and with it its capacity.
                if (batchCount_ == batches_.size()) batches_.emplace_back();
                Batch& last = batches_[batchCount_++];
                Batch& moved = batches_[k];
                last.texture = moved.texture;
                last.mode = moved.mode;
                last.clipped = moved.clipped;
                last.clip = moved.clip;
                last.vertices.assign(moved.vertices.begin(), moved.vertices.end());
                last.indices.assign(moved.indices.begin(), moved.indices.end());
                last.quads.assign(moved.quads.begin(), moved.quads.end());
                last.bounds = moved.bounds;
                moved.vertices.clear();
                moved.indices.clear();
                moved.quads.clear();
                moved.bounds = {1e30f, 1e30f, -1e30f, -1e30f};  // overlaps nothing
                moved.mode = -1;                                // joins nothing
                into = &last;
            } else {
                into = &b;
            }
            break;
        }
        blocked = blocked || overlap(b, staged, all);
    }
    if (!into) {
        if (batchCount_ == batches_.size()) batches_.emplace_back();
        into = &batches_[batchCount_++];
        into->texture = batchTexture_;
        into->mode = batchMode_;
        into->clipped = clipped;
        into->clip = clip;
        into->vertices.clear();
        into->indices.clear();
        into->quads.clear();
        into->bounds = all;
    }
    const int base = static_cast<int>(into->vertices.size());
    into->vertices.insert(into->vertices.end(), vertices_.begin(), vertices_.end());
    for (int i : indices_) into->indices.push_back(base + i);
    into->quads.insert(into->quads.end(), staged.begin(), staged.end());
    into->bounds = {std::min(into->bounds.x0, all.x0), std::min(into->bounds.y0, all.y0),
                    std::max(into->bounds.x1, all.x1), std::max(into->bounds.y1, all.y1)};
    vertices_.clear();
    indices_.clear();
}

void SdlRenderer::sendBatch(const Batch& b) {
    if (b.indices.empty()) return;  // moved on
    countSent(b.vertices.data(), b.indices.data(), static_cast<int>(b.indices.size()),
              b.mode != SDL_BLENDMODE_NONE);
    sendAs(b, b.clipped ? &b.clip : nullptr, b.vertices.data(), b.vertices.size(), b.indices.data(),
           b.indices.size());
}

void SdlRenderer::sendAs(const Batch& b, const ClipPixels* clip, const SDL_Vertex* vertices,
                         std::size_t vertexCount, const int* indices, std::size_t indexCount) {
    if (clip) {
        const SDL_Rect r{clip->x, clip->y, clip->w, clip->h};
        SDL_RenderSetClipRect(sdl_, &r);
    } else {
        SDL_RenderSetClipRect(sdl_, nullptr);
    }
    const auto mode = static_cast<SDL_BlendMode>(b.mode);
    if (b.texture) {
        // Software renderers have no custom blend modes; plain alpha is the nearest look.
        if (SDL_SetTextureBlendMode(b.texture, mode) != 0)
            SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_BLEND);
    } else if (SDL_SetRenderDrawBlendMode(sdl_, mode) != 0) {
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    }
    sendGeometry(sdl_, b.texture, vertices, static_cast<int>(vertexCount), indices,
                 static_cast<int>(indexCount));
    ++drawCalls_;
}

void SdlRenderer::flush() {
    commitStaged();
    if (clearQueued_) {
        flushOverClear();
    } else {
        for (std::size_t k = 0; k < batchCount_; ++k) sendBatch(batches_[k]);
    }
    batchCount_ = 0;
    applyClip();  // what is drawn next straight through SDL sees the clip in force
}

std::uint64_t SdlRenderer::keyOf(const Batch& b) const {
    std::uint64_t key = mixKey(0, reinterpret_cast<std::uintptr_t>(b.texture));
    key = mixKey(key, static_cast<std::uint64_t>(static_cast<std::uint32_t>(b.mode)));
    if (b.clipped) {
        const std::int32_t clip[4] = {b.clip.x, b.clip.y, b.clip.w, b.clip.h};
        key = mixKeyBytes(key, clip, sizeof clip);
    }
    key = mixKeyBytes(key, b.vertices.data(), b.vertices.size() * sizeof(SDL_Vertex));
    key = mixKeyBytes(key, b.indices.data(), b.indices.size() * sizeof(int));
    return key | 1;  // never 0, which stands for no batch
}

std::uint64_t SdlRenderer::keyOfClear() const {
    const std::uint8_t colour[4] = {clear_.r, clear_.g, clear_.b, clear_.a};
    std::uint64_t key = mixKeyBytes(clearWhole_ ? 1 : 2, colour, sizeof colour);
    if (!clearWhole_)
        key = mixKeyBytes(key, fillRects_.data(), fillRects_.size() * sizeof(SDL_Rect));
    return key | 1;
}

void SdlRenderer::setKeepsFrame(bool on) {
    keepsFrame_ = on;
    if (!on) dropKeptFrame();
}

void SdlRenderer::dropKeptFrame() {
    keptHolds_ = false;
    if (kept_) SDL_DestroyTexture(kept_);
    kept_ = nullptr;
    keptW_ = keptH_ = 0;
}

namespace {

// Rectangles in frame pixels (SDL_Rect or the renderer's own).
template <typename R>
R meet(const R& a, const R& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

template <typename R>
R around(const R& a, const R& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

template <typename R>
double areaOfRect(const R& r) {
    return static_cast<double>(r.w) * r.h;
}

}  // namespace

bool SdlRenderer::findChanges(int w, int h, const std::vector<SentBatch>& before,
                              const std::vector<ClipPixels>& beforeQuads) {
    changed_.clear();
    const ClipPixels frame{0, 0, w, h};
    // What changed is gathered on a grid of tiles, each keeping the box of what changed in it,
    // so that a burst of particles spread over the frame draws again about what it touches and
    // not the box around all of it.
    const int tile = std::max(16, std::min(w, h) / 16);
    const int cols = (w + tile - 1) / tile, rows = (h + tile - 1) / tile;
    tiles_.assign(static_cast<std::size_t>(cols) * rows, ClipPixels{0, 0, 0, 0});
    const auto tileAt = [&](int tx, int ty) -> ClipPixels& {
        return tiles_[static_cast<std::size_t>(ty) * cols + tx];
    };
    const auto change = [&](const std::vector<ClipPixels>& quads, const SentBatch& batch) {
        for (std::size_t q = batch.firstQuad; q < batch.firstQuad + batch.quads; ++q) {
            const ClipPixels r = meet(quads[q], frame);
            if (r.w <= 0 || r.h <= 0) continue;
            for (int ty = r.y / tile; ty <= (r.y + r.h - 1) / tile; ++ty)
                for (int tx = r.x / tile; tx <= (r.x + r.w - 1) / tile; ++tx) {
                    ClipPixels& t = tileAt(tx, ty);
                    const ClipPixels in = meet(r, ClipPixels{tx * tile, ty * tile, tile, tile});
                    t = t.w > 0 ? around(t, in) : in;
                }
        }
    };
    // The batches `before` matched in order: a pixel that only matched batches reach is drawn
    // by the same batches in the same order, so it is as it was then.
    matched_.assign(before.size(), 0);
    nowMatched_.assign(sent_.size(), 0);
    std::size_t from = 0;
    for (std::size_t k = 0; k < sent_.size(); ++k) {
        const SentBatch& now = sent_[k];
        if (now.key == 0) continue;
        std::size_t j = from;
        while (j < before.size() && before[j].key != now.key) ++j;
        if (j < before.size()) {
            matched_[j] = nowMatched_[k] = 1;
            from = j + 1;
        } else {
            change(sentQuads_, now);
        }
    }
    for (std::size_t j = 0; j < before.size(); ++j)
        if (!matched_[j] && before[j].key != 0) change(beforeQuads, before[j]);
    // Runs of changed tiles along each row, a run joining the one above it when they span the
    // same columns; each rectangle is then the box of what changed in its tiles. No two
    // overlap: each is cleared and drawn again on its own.
    runs_.clear();
    std::size_t above = 0;  // the row above's runs start here
    for (int ty = 0; ty < rows; ++ty) {
        const std::size_t here = runs_.size();
        for (int tx = 0; tx < cols;) {
            if (tileAt(tx, ty).w <= 0) {
                ++tx;
                continue;
            }
            const int first = tx;
            ClipPixels box = tileAt(tx, ty);
            while (++tx < cols && tileAt(tx, ty).w > 0) box = around(box, tileAt(tx, ty));
            std::size_t rect = changed_.size();
            for (std::size_t k = above; k < here; ++k)
                if (runs_[k].first == first && runs_[k].last == tx) rect = runs_[k].rect;
            if (rect == changed_.size())
                changed_.push_back(box);
            else
                changed_[rect] = around(changed_[rect], box);
            runs_.push_back({first, tx, rect});
        }
        above = here;
    }
    double area = 0;
    for (const ClipPixels& r : changed_) area += areaOfRect(r);
    // Past this, drawing what changed again (every picture under and over it) and copying the
    // whole frame costs about what drawing the frame does; and each rectangle costs a little of
    // every batch's time.
    constexpr std::size_t kMostRects = 96;
    return changed_.size() <= kMostRects && area <= 0.4 * static_cast<double>(w) * h;
}

void SdlRenderer::flushOverClear() {
    clearQueued_ = false;
    int w = 0, h = 0;
    outputSize(w, h);
    if (!keepsFrame_ || w <= 0 || h <= 0) {
        lastSent_.clear();
        sendClear(false);
        for (std::size_t k = 0; k < batchCount_; ++k) sendBatch(batches_[k]);
        return;
    }
    sent_.clear();
    sentQuads_.clear();
    for (std::size_t k = 0; k < batchCount_; ++k) {
        const Batch& b = batches_[k];
        // A pixel around its corners: rasterisers round edges their own way.
        const auto reach = [&b](const Bounds& box) {
            const int x0 = static_cast<int>(std::floor(box.x0)) - 1;
            const int y0 = static_cast<int>(std::floor(box.y0)) - 1;
            const int x1 = static_cast<int>(std::ceil(box.x1)) + 1;
            const int y1 = static_cast<int>(std::ceil(box.y1)) + 1;
            const ClipPixels r{x0, y0, x1 - x0, y1 - y0};
            return b.clipped ? meet(r, b.clip) : r;
        };
        SentBatch s;
        if (!b.indices.empty()) {
            s.key = keyOf(b);
            s.reach = reach(b.bounds);
            s.firstQuad = sentQuads_.size();
            s.quads = b.quads.size();
            for (const Bounds& q : b.quads) sentQuads_.push_back(reach(q));
        }
        sent_.push_back(s);
    }
    const std::uint64_t clearKey = keyOfClear();
    // A frame much like the one the kept frame holds is that picture, copied, with what differs
    // drawn over it on the screen: one pass, and the kept frame stays as it is. Else a frame
    // much like the last is drawn into the kept frame (but for what is changing, see below),
    // which then holds it. Any other is drawn straight, as it always changes.
    // What differs from the kept frame may only grow (a found object now in the tray): it is
    // drawn again whole every two seconds or so, a frame of two passes.
    constexpr std::uint64_t kKeptFrames = 120;
    const bool holds = kept_ && keptHolds_ && keptW_ == w && keptH_ == h &&
                       keptTexturesGone_ == texturesGone_ && clearKey == keptClearKey_ &&
                       keptAge_ < kKeptFrames && findChanges(w, h, keptSent_, keptSentQuads_);
    const bool like =
        !holds && clearKey == lastClearKey_ && findChanges(w, h, lastSent_, lastSentQuads_);
    const auto remember = [&] {  // this frame, for the next to compare with
        sent_.swap(lastSent_);
        sentQuads_.swap(lastSentQuads_);
        lastClearKey_ = clearKey;
    };
    if (holds) {
        ++framesInPart_;
        ++keptAge_;
        copyKeptFrame(w, h);
        drawChangesOverCopy();
        remember();
        return;
    }
    if (!like || !useKeptFrame(w, h)) {
        keptHolds_ = false;
        sendClear(false);
        for (std::size_t k = 0; k < batchCount_; ++k) sendBatch(batches_[k]);
        remember();
        return;
    }
    // The kept frame leaves out the batches that changed since the last frame (a burst of
    // particles, a pulsing button): the frames after then draw them again where they are, not
    // also where they were when it was kept. They are drawn over its copy, as changes are; unless
    // that is more than changes may be, when it holds them too.
    keptSent_.assign(sent_.begin(), sent_.end());
    for (std::size_t k = 0; k < keptSent_.size(); ++k)
        if (!nowMatched_[k]) keptSent_[k].key = 0;
    keptSentQuads_.assign(sentQuads_.begin(), sentQuads_.end());
    const bool leavesOut = findChanges(w, h, keptSent_, keptSentQuads_);
    if (!leavesOut) keptSent_.assign(sent_.begin(), sent_.end());
    // Cleared whole: no pixel of the kept frame's last use is left under a batch.
    sendClear(true);
    for (std::size_t k = 0; k < batchCount_; ++k)
        if (keptSent_[k].key != 0) sendBatch(batches_[k]);
    SDL_SetRenderTarget(sdl_, nullptr);
    if (area_.width > 0 && area_.height > 0) {
        const SDL_Rect r{area_.x, area_.y, area_.width, area_.height};
        SDL_RenderSetViewport(sdl_, &r);
    }
    keptHolds_ = true;
    keptTexturesGone_ = texturesGone_;
    keptClearKey_ = clearKey;
    keptAge_ = 0;
    copyKeptFrame(w, h);
    if (leavesOut) drawChangesOverCopy();
    remember();
}

void SdlRenderer::copyKeptFrame(int w, int h) {
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_NONE);
    const SDL_Rect whole{0, 0, w, h};
    SDL_RenderCopy(sdl_, kept_, nullptr, &whole);
    pixelsSent_ += areaOfRect(whole);
    ++drawCalls_;
}

void SdlRenderer::drawChangesOverCopy() {
    const std::vector<SentBatch>& now = sent_;
    const std::vector<ClipPixels>& nowQuads = sentQuads_;
    const auto reaches = [&](std::size_t k, const ClipPixels& c) {
        const ClipPixels m = meet(now[k].reach, c);
        if (now[k].key == 0 || m.w <= 0 || m.h <= 0) return false;
        for (std::size_t q = now[k].firstQuad; q < now[k].firstQuad + now[k].quads; ++q) {
            const ClipPixels p = meet(nowQuads[q], c);
            if (p.w > 0 && p.h > 0) return true;
        }
        return false;
    };
    // The last batch whose opaque upright quads together cover the whole rectangle: nothing
    // before it shows there, the clear included.
    const auto coveredFrom = [&](const ClipPixels& c) {
        for (std::size_t k = batchCount_; k > 0; --k) {
            const Batch& b = batches_[k - 1];
            if (b.mode != SDL_BLENDMODE_NONE || b.indices.empty()) continue;
            if (b.clipped && (c.x < b.clip.x || c.y < b.clip.y || c.x + c.w > b.clip.x + b.clip.w ||
                              c.y + c.h > b.clip.y + b.clip.h))
                continue;
            // What is left of the rectangle as each quad is taken out of it.
            std::vector<Part>& left = parts_;
            left.assign(1, {static_cast<float>(c.x), static_cast<float>(c.y),
                            static_cast<float>(c.x + c.w), static_cast<float>(c.y + c.h)});
            for (std::size_t q = 0; q < b.quads.size() && (q + 1) * 6 <= b.indices.size() &&
                                    !left.empty() && left.size() <= 32;
                 ++q) {
                const Bounds& box = b.quads[q];
                const SDL_Vertex* corner[4];
                if (!uprightCorners(b, q, corner)) continue;
                for (std::size_t i = left.size(); i > 0; --i) {
                    const Part p = left[i - 1];
                    if (box.x1 <= p.x0 || box.x0 >= p.x1 || box.y1 <= p.y0 || box.y0 >= p.y1)
                        continue;
                    left[i - 1] = left.back();
                    left.pop_back();
                    if (box.y0 > p.y0) left.push_back({p.x0, p.y0, p.x1, box.y0});
                    if (box.y1 < p.y1) left.push_back({p.x0, box.y1, p.x1, p.y1});
                    const float y0 = std::max(p.y0, box.y0), y1 = std::min(p.y1, box.y1);
                    if (box.x0 > p.x0) left.push_back({p.x0, y0, box.x0, y1});
                    if (box.x1 < p.x1) left.push_back({box.x1, y0, p.x1, y1});
                }
            }
            if (left.empty()) return k - 1;
        }
        return batchCount_;  // none: cleared first
    };
    // Where each rectangle starts: its covering quad's batch, or the clear and the first.
    std::vector<std::size_t>& starts = rectStarts_;
    starts.clear();
    fillRects_.clear();
    for (const ClipPixels& c : changed_) {
        const std::size_t from = coveredFrom(c);
        starts.push_back(from == batchCount_ ? 0 : from);
        if (from < batchCount_) continue;
        fillRects_.push_back({c.x, c.y, c.w, c.h});
        pixelsSent_ += areaOfRect(c);
    }
    if (!fillRects_.empty()) {
        SDL_RenderSetClipRect(sdl_, nullptr);
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl_, clear_.r, clear_.g, clear_.b, clear_.a);
        SDL_RenderFillRects(sdl_, fillRects_.data(), static_cast<int>(fillRects_.size()));
    }
    for (std::size_t k = 0; k < batchCount_; ++k) {
        rectsOf_.assign(changed_.size(), 0);
        bool any = false;
        for (std::size_t i = 0; i < changed_.size(); ++i)
            if (k >= starts[i] && reaches(k, changed_[i])) rectsOf_[i] = any = 1;
        if (!any) continue;
        if (cutsPieces_ && sendPiecesWithin(batches_[k], rectsOf_)) continue;
        for (std::size_t i = 0; i < changed_.size(); ++i)
            if (rectsOf_[i]) sendBatchWithin(batches_[k], changed_[i]);
    }
}

bool SdlRenderer::useKeptFrame(int w, int h) {
    if (!kept_ || keptW_ != w || keptH_ != h) {
        dropKeptFrame();
        kept_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!kept_) return false;
        SDL_SetTextureScaleMode(kept_, SDL_ScaleModeNearest);  // copied pixel for pixel
        keptW_ = w;
        keptH_ = h;
    }
    return SDL_SetRenderTarget(sdl_, kept_) == 0;
}

bool SdlRenderer::uprightCorners(const Batch& b, std::size_t q, const SDL_Vertex* corner[4]) {
    std::fill(corner, corner + 4, nullptr);
    const Bounds& box = b.quads[q];
    for (std::size_t i = q * 6; i < q * 6 + 6; ++i) {
        const SDL_Vertex& v = b.vertices[static_cast<std::size_t>(b.indices[i])];
        const bool left = v.position.x == box.x0, top = v.position.y == box.y0;
        if (!(left || v.position.x == box.x1) || !(top || v.position.y == box.y1)) return false;
        corner[(top ? 0 : 2) + (left ? 0 : 1)] = &v;
    }
    return std::all_of(corner, corner + 4, [](const SDL_Vertex* v) { return v != nullptr; });
}

bool SdlRenderer::sendPiecesWithin(const Batch& b, const std::vector<char>& inside) {
    pieceVertices_.clear();
    pieceIndices_.clear();
    const auto whole = [](const Bounds& box, const ClipPixels& c) {
        return box.x0 >= c.x && box.y0 >= c.y && box.x1 <= c.x + c.w && box.y1 <= c.y + c.h;
    };
    for (std::size_t q = 0; q < b.quads.size() && (q + 1) * 6 <= b.indices.size(); ++q) {
        const Bounds& box = b.quads[q];
        const int* idx = b.indices.data() + q * 6;
        for (std::size_t i = 0; i < changed_.size(); ++i) {
            if (!inside[i]) continue;
            const ClipPixels& c = changed_[i];
            if (box.x1 <= c.x || box.x0 >= c.x + c.w || box.y1 <= c.y || box.y0 >= c.y + c.h)
                continue;
            if (whole(box, c)) {
                // All its pixels are inside: as it is, its corners shared as they were (SDL's
                // software renderer copies two triangles on shared corners as a rectangle).
                const int base = static_cast<int>(pieceVertices_.size());
                int seen[6];
                int count = 0;
                for (int k = 0; k < 6; ++k) {
                    int at = 0;
                    while (at < count && seen[at] != idx[k]) ++at;
                    if (at == count) {
                        seen[count++] = idx[k];
                        pieceVertices_.push_back(b.vertices[static_cast<std::size_t>(idx[k])]);
                    }
                    pieceIndices_.push_back(base + at);
                }
                continue;
            }
            // Upright, its texture running along its sides, one colour: cut at the edges.
            const SDL_Vertex* corner[4];
            bool upright = uprightCorners(b, q, corner);
            const auto same = [](const SDL_Color& a, const SDL_Color& b) {
                return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
            };
            upright = upright && corner[0]->tex_coord.x == corner[2]->tex_coord.x &&
                      corner[1]->tex_coord.x == corner[3]->tex_coord.x &&
                      corner[0]->tex_coord.y == corner[1]->tex_coord.y &&
                      corner[2]->tex_coord.y == corner[3]->tex_coord.y &&
                      same(corner[0]->color, corner[1]->color) &&
                      same(corner[0]->color, corner[2]->color) &&
                      same(corner[0]->color, corner[3]->color) && box.x1 > box.x0 &&
                      box.y1 > box.y0;
            if (!upright) {
                // Turned (a particle, a spinning sprite): its two triangles cut to the
                // rectangle. SDL's software renderer maps a triangle's texture through whole
                // texels at its corners, so there a cut one would show other texels: it keeps
                // the clip instead.
                if (software_) return false;
                for (int t = 0; t < 6; t += 3) {
                    const SDL_Vertex tri[3] = {b.vertices[static_cast<std::size_t>(idx[t])],
                                               b.vertices[static_cast<std::size_t>(idx[t + 1])],
                                               b.vertices[static_cast<std::size_t>(idx[t + 2])]};
                    SDL_Vertex polygon[kMostClippedCorners];
                    const int n = clipTriangleToRect(
                        tri, static_cast<float>(c.x), static_cast<float>(c.y),
                        static_cast<float>(c.x + c.w), static_cast<float>(c.y + c.h), polygon);
                    const int base = static_cast<int>(pieceVertices_.size());
                    for (int k = 0; k < n; ++k) pieceVertices_.push_back(polygon[k]);
                    for (int k = 1; k + 1 < n; ++k)
                        for (int corner : {0, k, k + 1}) pieceIndices_.push_back(base + corner);
                }
                continue;
            }
            const SDL_Vertex &tl = *corner[0], &tr = *corner[1], &bl = *corner[2];
            const float x0 = std::max(box.x0, static_cast<float>(c.x));
            const float x1 = std::min(box.x1, static_cast<float>(c.x + c.w));
            const float y0 = std::max(box.y0, static_cast<float>(c.y));
            const float y1 = std::min(box.y1, static_cast<float>(c.y + c.h));
            const auto u = [&](float x) {
                return inTexture(tl.tex_coord.x + (tr.tex_coord.x - tl.tex_coord.x) * (x - box.x0) /
                                                      (box.x1 - box.x0));
            };
            const auto v = [&](float y) {
                return inTexture(tl.tex_coord.y + (bl.tex_coord.y - tl.tex_coord.y) * (y - box.y0) /
                                                      (box.y1 - box.y0));
            };
            const int base = static_cast<int>(pieceVertices_.size());
            for (const auto& [px, py] : {std::pair{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}})
                pieceVertices_.push_back({{px, py}, tl.color, {u(px), v(py)}});
            for (int k : {3, 2, 1, 3, 1, 0}) pieceIndices_.push_back(base + k);
        }
    }
    if (pieceIndices_.empty()) return true;
    const bool blended = b.mode != SDL_BLENDMODE_NONE;
    countSent(pieceVertices_.data(), pieceIndices_.data(), static_cast<int>(pieceIndices_.size()),
              blended);
    sendAs(b, b.clipped ? &b.clip : nullptr, pieceVertices_.data(), pieceVertices_.size(),
           pieceIndices_.data(), pieceIndices_.size());
    return true;
}

void SdlRenderer::sendBatchWithin(const Batch& b, const ClipPixels& within) {
    const ClipPixels clip = b.clipped ? meet(b.clip, within) : within;
    if (b.indices.empty() || clip.w <= 0 || clip.h <= 0) return;
    // What is filled: each quad's part inside the rectangle.
    const bool blended = b.mode != SDL_BLENDMODE_NONE;
    for (std::size_t q = 0; q < b.quads.size() && (q + 1) * 6 <= b.indices.size(); ++q) {
        const Bounds& box = b.quads[q];
        const double boxArea = static_cast<double>(box.x1 - box.x0) * (box.y1 - box.y0);
        if (boxArea <= 0) continue;
        const double x0 = std::max<double>(box.x0, clip.x),
                     x1 = std::min<double>(box.x1, clip.x + clip.w);
        const double y0 = std::max<double>(box.y0, clip.y),
                     y1 = std::min<double>(box.y1, clip.y + clip.h);
        if (x1 <= x0 || y1 <= y0) continue;
        const double part = areaOf(b.vertices.data(), b.indices.data() + q * 6, 6) *
                            ((x1 - x0) * (y1 - y0) / boxArea);
        pixelsSent_ += part;
        if (blended) pixelsBlended_ += part;
    }
    sendAs(b, &clip, b.vertices.data(), b.vertices.size(), b.indices.data(), b.indices.size());
}

void SdlRenderer::drawImage(const Image& image, const Rect& src, const Quad& q, Color4B tint,
                            BlendMode blend) {
    if (tint.a == 0 || image.width() <= 0 || image.height() <= 0) return;
    SDL_Texture* texture = currentTexture(image);
    if (!texture && !deferring_ && !replaying_ && !image.isReady()) {
        // The first picture of the frame that is not decoded yet: what was drawn so far goes
        // out, the rest is kept in order for endFrame.
        flush();
        deferring_ = true;
    }
    if (deferring_) {
        if (!texture) image.prefetch(0.0f);
        Deferred& d = defer(Deferred::Kind::Image);
        d.image = &image;
        d.keep = image.weak_from_this().lock();
        d.rect = src;
        d.quad = q;
        d.color = tint;
        d.blend = blend;
        return;
    }
    if (!clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0)) return;
    if (!texture) texture = textureFor(image);
    if (!texture) return;
    TextureEntry* entry = entryOf(image);
    if (!entry) return;
    // Texture coordinates are fractions of the full picture, so a picture decoded at a reduced
    // resolution maps the same way.
    const float iw = static_cast<float>(image.width()), ih = static_cast<float>(image.height());
    const float u0 = src.origin.x / iw, u1 = src.maxX() / iw;
    const float v0 = src.origin.y / ih, v1 = src.maxY() / ih;
    SDL_Vertex v[4] = {vertex(q.bl, tint, u0, v1), vertex(q.br, tint, u1, v1),
                       vertex(q.tr, tint, u1, v0), vertex(q.tl, tint, u0, v0)};
    // An upright picture drawn mirrored (negative scale, or half a turn) has its corners in
    // mirrored places, so the diagonal no longer runs from its top-left to its bottom-right and
    // the software renderer rasterises two triangles, an order of magnitude slower than a copy.
    // The same picture as corners in their usual places with swapped texture coordinates is
    // copied flipped instead.
    const bool upright = v[0].position.y == v[1].position.y && v[3].position.y == v[2].position.y &&
                         v[0].position.x == v[3].position.x && v[1].position.x == v[2].position.x;
    if (upright) {
        if (v[0].position.x > v[1].position.x) {  // left and right swapped
            std::swap(v[0], v[1]);
            std::swap(v[3], v[2]);
        }
        if (v[0].position.y < v[3].position.y) {  // top and bottom swapped (frame y is down)
            std::swap(v[0], v[3]);
            std::swap(v[1], v[2]);
        }
    }
    // SDL's software renderer turns two triangles that form an exactly upright rectangle into
    // a plain copy of the source rectangle, which loses a quarter turn. A picture turned on its
    // side is moved off that path by a thousandth of a pixel, which no pixel shows.
    if (v[0].position.y == v[3].position.y && v[1].position.y == v[2].position.y &&
        v[0].position.x == v[1].position.x && v[3].position.x == v[2].position.x)
        v[3].position.x += 1.0f / 1024.0f;

    SDL_BlendMode mode = sdlBlend(blend);
    // Nothing shows through an opaque picture: a plain copy looks the same and skips reading
    // and mixing what lies under it.
    const bool opaque = entry->cover.opaque && tint.a == 255 && blend != BlendMode::Additive;
    if (opaque) mode = SDL_BLENDMODE_NONE;
    const bool white = tint.r == 255 && tint.g == 255 && tint.b == 255;
    bool wantsCopy = false;
    // Which texture the picture's bands describe: its own, or a mirrored copy.
    BandRows bandsOf = BandRows::None;
    bool rowsMirrored = false, colsMirrored = false;
    if (software_ && upright && white && (opaque || blend == BlendMode::Alpha)) {
        // The software renderer mixes a picture's alpha with an opacity an order of magnitude
        // slower than it blends by the picture's alpha alone, stretches a picture afresh every
        // frame it is drawn at another size (the theme screen's backdrop 2.5 ms, a locked level
        // thumbnail 3.7), and mirrors one into a scratch surface every frame. A copy made that
        // way once (opacity in its alpha, stretched, mirrored) is then blended or copied row for
        // row. Stretched only where the copy crops as SDL's own stretch does: the whole
        // picture, not mirrored, inside the clip; mirrored only at its own size.
        const int pw = image.pixelWidth(), ph = image.pixelHeight();
        const SDL_Vertex& tl = v[3];
        const SDL_Vertex& br = v[1];
        const bool flipX = tl.tex_coord.x > br.tex_coord.x, flipY = tl.tex_coord.y > br.tex_coord.y;
        const bool whole = std::min(tl.tex_coord.x, br.tex_coord.x) == 0 &&
                           std::max(tl.tex_coord.x, br.tex_coord.x) == 1 &&
                           std::min(tl.tex_coord.y, br.tex_coord.y) == 0 &&
                           std::max(tl.tex_coord.y, br.tex_coord.y) == 1;
        int w = pw, h = ph;
        bool flip = false;
        if (whole) {
            // As SDL turns the corners into its destination rectangle: each part cut down.
            const int x = static_cast<int>(tl.position.x), y = static_cast<int>(tl.position.y);
            const int dw = static_cast<int>(br.position.x - tl.position.x);
            const int dh = static_cast<int>(br.position.y - tl.position.y);
            const bool clipped = !clips_.empty() && (x < clips_.back().x || y < clips_.back().y ||
                                                     x + dw > clips_.back().x + clips_.back().w ||
                                                     y + dh > clips_.back().y + clips_.back().h);
            if (flipX || flipY) {
                flip = dw == pw && dh == ph;
            } else if (!clipped) {
                w = dw;
                h = dh;
            }
        }
        const bool sameLook = tint.a == 255 && w == pw && h == ph && !flip;
        const std::uint8_t alpha = opaque ? 255 : tint.a;
        wantsCopy = !sameLook && (flip || !(flipX || flipY));
        if (wantsCopy)
            if (SDL_Texture* copy =
                    copyFor(image, *entry, w, h, alpha, flip && flipX, flip && flipY)) {
                texture = copy;
                // A mirrored copy at full opacity has the picture's bands, upside down or not.
                if (flip && alpha == 255) {
                    bandsOf = BandRows::Same;
                    rowsMirrored = flipY;
                    colsMirrored = flipX;
                }
                for (SDL_Vertex& corner : v) {
                    corner.color.a = 255;
                    // The copy is mirrored already: its coordinates run the usual way.
                    if (flip && flipX) corner.tex_coord.x = 1 - corner.tex_coord.x;
                    if (flip && flipY) corner.tex_coord.y = 1 - corner.tex_coord.y;
                }
            }
    }
    if (wantsCopy) {
        entry->plainSince = 0;
    } else if (!entry->pixelsLetGo) {
        // Drawn as the texture is for a while: its pixels are held there. A picture that now
        // and then wants a copy (a pulsing button) keeps them, or it would be decoded again
        // for every copy.
        if (entry->plainSince == 0) entry->plainSince = frame_;
        if (frame_ - entry->plainSince >= kPlainFramesBeforeLettingGo) {
            image.letPixelsGo(entry->generation);
            entry->pixelsLetGo = true;
        }
    }
    if (texture == entry->texture) bandsOf = BandRows::Same;
    // A tint (a folded dimming backdrop's) goes with every piece; only the software renderer's
    // copies want the picture as it is.
    if (!entry->cover.bands.empty() && bandsOf != BandRows::None && upright &&
        (white || !software_) && tint.a == 255 && blend == BlendMode::Alpha &&
        drawInBands(*entry, texture, v, image.pixelWidth(), image.pixelHeight(), rowsMirrored,
                    colsMirrored))
        return;
    if (entry->cover.flat && upright && blend == BlendMode::Alpha && !software_) {
        // A picture of one colour throughout (a dimming backdrop) is that colour: an
        // untextured quad fills the same pixels without reading a texel.
        const auto mul = [](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>((a * b + 127) / 255);
        };
        const SDL_Color c{
            mul(entry->cover.flatColor.r, tint.r), mul(entry->cover.flatColor.g, tint.g),
            mul(entry->cover.flatColor.b, tint.b), mul(entry->cover.flatColor.a, tint.a)};
        if (c.a == 0) return;
        for (SDL_Vertex& corner : v) corner.color = c;
        useBatch(nullptr, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        pushQuad(v);
        return;
    }
    // A turned picture on the software renderer, or a tinted upright one (a particle that does
    // not spin), goes straight into the surface where that can be reached: SDL's triangles and
    // its tinted stretched copies cost several times as much (see software_quads.h).
    if (software_ && (!upright || !white) && quads_.canDraw(sdl_)) {
        flush();
        if (quads_.draw(sdl_, image, v, mode, upright, frame_)) {
            static constexpr int kSplit[6] = {3, 2, 1, 3, 1, 0};
            countSent(v, kSplit, 6, mode != SDL_BLENDMODE_NONE);
            return;
        }
    }
    useBatch(texture, mode);
    const int base = static_cast<int>(vertices_.size());
    if (!pushQuad(v) || upright) return;  // nothing shows, or SDL copies it as a rectangle
    // A big turned picture is drawn as a grid of smaller quads (see kSoftwareTexelAreaLimit).
    const double area =
        0.5 * std::fabs((v[1].position.x - v[0].position.x) * (v[3].position.y - v[0].position.y) -
                        (v[1].position.y - v[0].position.y) * (v[3].position.x - v[0].position.x));
    const double maxArea = maxTriangleArea(std::max(image.pixelWidth(), image.pixelHeight()));
    if (area <= maxArea) return;
    const int n = static_cast<int>(std::ceil(std::sqrt(area / maxArea)));
    vertices_.resize(static_cast<std::size_t>(base));
    indices_.resize(indices_.size() - 6);
    for (int j = 0; j <= n; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(n);  // bottom to top
        for (int i = 0; i <= n; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(n);  // left to right
            const Vec2 p = q.bl + (q.br - q.bl) * s + (q.tl - q.bl) * t;
            pushVertex(p, tint, u0 + (u1 - u0) * s, v1 + (v0 - v1) * t);
            // Every other vertex a hair aside, so no cell of a quarter turn is copied upright.
            if ((i + j) % 2) vertices_.back().position.x += 1.0f / 1024.0f;
        }
    }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int bl = base + j * (n + 1) + i, br = bl + 1, tl = bl + n + 1, tr = tl + 1;
            for (int k : {tl, tr, br, tl, br, bl}) indices_.push_back(k);
        }
}

void SdlRenderer::drawQuad(const Quad& q, Color4B color) {
    if (color.a == 0) return;
    if (deferring_) {
        Deferred& d = defer(Deferred::Kind::Quad);
        d.quad = q;
        d.color = color;
        return;
    }
    if (!clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0)) return;
    useBatch(nullptr, SDL_BLENDMODE_BLEND);
    const int base = static_cast<int>(vertices_.size());
    pushVertex(q.bl, color, 0, 0);
    pushVertex(q.br, color, 0, 0);
    pushVertex(q.tr, color, 0, 0);
    pushVertex(q.tl, color, 0, 0);
    for (int i : {3, 2, 1, 3, 1, 0}) indices_.push_back(base + i);
}

void SdlRenderer::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(sdl_, nullptr);
        return;
    }
    const ClipPixels& c = clips_.back();
    if (c.w <= 0 || c.h <= 0) return;  // nothing is drawn while the clip is empty
    const SDL_Rect r{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(sdl_, &r);
}

void SdlRenderer::pushClip(const Rect& windowRect) {
    if (deferring_) {
        Deferred& d = defer(Deferred::Kind::PushClip);
        d.rect = windowRect;
        return;
    }
    // Each batch keeps its clip; SDL is given it when the batch is sent.
    commitStaged();
    ClipPixels c = clipPixels(windowRect);
    if (!clips_.empty()) {
        const ClipPixels& o = clips_.back();
        const int ix0 = std::max(c.x, o.x), iy0 = std::max(c.y, o.y);
        const int ix1 = std::min(c.x + c.w, o.x + o.w), iy1 = std::min(c.y + c.h, o.y + o.h);
        c = {ix0, iy0, ix1 - ix0, iy1 - iy0};
    }
    clips_.push_back(c);
}

void SdlRenderer::popClip() {
    if (deferring_) {
        defer(Deferred::Kind::PopClip);
        return;
    }
    if (clips_.empty()) return;
    commitStaged();
    clips_.pop_back();
}

void SdlRenderer::beginOffscreen() {
    if (deferring_) {
        defer(Deferred::Kind::BeginOff);
        return;
    }
    flush();
    int w = 0, h = 0;
    outputSize(w, h);
    if (w <= 0 || h <= 0) return;
    if (!offscreen_ || offscreenW_ != w || offscreenH_ != h) {
        if (offscreen_) SDL_DestroyTexture(offscreen_);
        offscreen_ =
            SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        offscreenW_ = w;
        offscreenH_ = h;
        if (!offscreen_) return;
    }
    previousTarget_ = SDL_GetRenderTarget(sdl_);
    if (SDL_SetRenderTarget(sdl_, offscreen_) != 0) return;
    inOffscreen_ = true;
    // Opaque black, as the frame itself starts: the picture is then shown without double
    // blending of half-transparent content.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_RenderClear(sdl_);
    applyClip();
}

void SdlRenderer::endOffscreen() {
    if (deferring_) {
        defer(Deferred::Kind::EndOff);
        return;
    }
    flush();
    if (!inOffscreen_) return;
    SDL_SetRenderTarget(sdl_, previousTarget_);
    inOffscreen_ = false;
    applyClip();
}

void SdlRenderer::drawOffscreen(std::uint8_t opacity) {
    if (deferring_) {
        Deferred& d = defer(Deferred::Kind::DrawOff);
        d.color.a = opacity;
        return;
    }
    if (!offscreen_ || opacity == 0) return;
    flush();
    const float w = static_cast<float>(offscreenW_), h = static_cast<float>(offscreenH_);
    const SDL_Color c{255, 255, 255, opacity};
    const SDL_Vertex v[4] = {
        {{0, 0}, c, {0, 0}}, {{w, 0}, c, {1, 0}}, {{w, h}, c, {1, 1}}, {{0, h}, c, {0, 1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureBlendMode(offscreen_, SDL_BLENDMODE_BLEND);
    countSent(v, idx, 6, true);
    sendGeometry(sdl_, offscreen_, v, 4, idx, 6);
    ++drawCalls_;
}

void SdlRenderer::drawOffscreenPie(float fraction) {
    if (deferring_) {
        Deferred& d = defer(Deferred::Kind::DrawPie);
        d.value = fraction;
        return;
    }
    if (!offscreen_ || !(fraction > 0.0f)) return;
    flush();
    fraction = std::min(fraction, 1.0f);
    const float w = static_cast<float>(offscreenW_), h = static_cast<float>(offscreenH_);
    const float cx = w * 0.5f, cy = h * 0.5f;
    constexpr float kPi = 3.14159265358979323846f;
    // Where a ray from the centre at `deg` (clockwise from 12 o'clock) meets the frame's edge.
    // The side it meets is set exactly and the other coordinate kept inside the frame: SDL
    // refuses the whole sector when one texture coordinate is a hair outside [0, 1], which the
    // rounding of cx + dx * t (fused into one multiply-add on some processors) would give.
    auto edge = [&](float deg) {
        const float r = deg * kPi / 180.0f;
        const float dx = std::sin(r), dy = -std::cos(r);
        const float tx = std::fabs(dx) > 1e-6f ? cx / std::fabs(dx) : 1e30f;
        const float ty = std::fabs(dy) > 1e-6f ? cy / std::fabs(dy) : 1e30f;
        if (tx <= ty) return SDL_FPoint{dx > 0 ? w : 0.0f, std::clamp(cy + dy * tx, 0.0f, h)};
        return SDL_FPoint{std::clamp(cx + dx * ty, 0.0f, w), dy > 0 ? h : 0.0f};
    };
    const float end = fraction * 360.0f;
    const float corner = std::atan2(cx, cy) * 180.0f / kPi;  // top-right corner's angle
    std::vector<float> angles{0.0f};
    for (float a : {corner, 180.0f - corner, 180.0f + corner, 360.0f - corner})
        if (a < end) angles.push_back(a);
    angles.push_back(end);
    // Big sectors are cut along the rim into slices the software rasteriser can take.
    const double maxArea = maxTriangleArea(std::max(offscreenW_, offscreenH_));
    std::vector<SDL_FPoint> rim{edge(angles[0])};
    for (std::size_t i = 1; i < angles.size(); ++i) {
        const SDL_FPoint q = rim.back(), p = edge(angles[i]);
        const double area = 0.5 * std::fabs((double(q.x) - cx) * (double(p.y) - cy) -
                                            (double(q.y) - cy) * (double(p.x) - cx));
        const int slices = std::max(1, static_cast<int>(std::ceil(area / maxArea)));
        for (int k = 1; k < slices; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(slices);
            rim.push_back({q.x + (p.x - q.x) * t, q.y + (p.y - q.y) * t});
        }
        rim.push_back(p);
    }
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    const SDL_Color white{255, 255, 255, 255};
    v.reserve(rim.size() + 1);
    v.push_back({{cx, cy}, white, {0.5f, 0.5f}});
    for (const SDL_FPoint& p : rim) v.push_back({p, white, {p.x / w, p.y / h}});
    for (int i = 1; i + 1 < static_cast<int>(v.size()); ++i) {
        idx.push_back(0);
        idx.push_back(i);
        idx.push_back(i + 1);
    }
    SDL_SetTextureBlendMode(offscreen_, SDL_BLENDMODE_NONE);
    countSent(v.data(), idx.data(), static_cast<int>(idx.size()), false);
    sendGeometry(sdl_, offscreen_, v.data(), static_cast<int>(v.size()), idx.data(),
                 static_cast<int>(idx.size()));
    ++drawCalls_;
}

void SdlRenderer::graphicsReset(bool deviceLost) {
    vertices_.clear();
    indices_.clear();
    batchCount_ = 0;
    batchTexture_ = nullptr;
    // The off-screen target's content is gone either way; it is made again by the next wipe.
    if (offscreen_) SDL_DestroyTexture(offscreen_);
    offscreen_ = nullptr;
    offscreenW_ = offscreenH_ = 0;
    dropKeptFrame();
    if (!deviceLost) return;
    // The handles are dead; destroying them only frees SDL's bookkeeping. The next draw makes
    // each texture again from its picture (decoded again from its file if the cache let it go).
    for (auto& [id, entry] : textures_) destroy(entry.texture);
    textures_.clear();
    textureBytes_ = 0;
    for (auto& [id, copy] : copies_) destroy(copy.texture);
    copies_.clear();
}

void SdlRenderer::releaseMemory() {
    dropKeptFrame();  // a screen of pixels, made again by the next frame
    trimTextures(0);  // all but what the last frame drew
    quads_.release(frame_);
    for (auto it = copies_.begin(); it != copies_.end();) {
        auto here = it++;
        if (here->second.lastFrame < frame_) {
            destroy(here->second.texture);
            copies_.erase(here);
        }
    }
}

bool SdlRenderer::drawInBands(const TextureEntry& entry, SDL_Texture* texture, const SDL_Vertex* v,
                              int pw, int ph, bool rowsMirrored, bool colsMirrored) {
    // A picture with see-through runs of rows (a frame around a window onto the level) is
    // drawn as the runs that show: its see-through rows cost nothing, its opaque rows no
    // blending. Only the whole picture, mirrored or not; on the software renderer only at its
    // own size on whole pixels (a mirrored one through its mirrored copy, whose rows run the
    // other way), where pieces copy exactly as the whole would.
    const SDL_Vertex& tl = v[3];
    const SDL_Vertex& br = v[1];
    const auto isEnd = [](float f) { return f == 0.0f || f == 1.0f; };
    if (!isEnd(tl.tex_coord.x) || !isEnd(tl.tex_coord.y) || tl.tex_coord.x == br.tex_coord.x ||
        tl.tex_coord.y == br.tex_coord.y || !isEnd(br.tex_coord.x) || !isEnd(br.tex_coord.y))
        return false;
    const bool flipY = tl.tex_coord.y > br.tex_coord.y;
    if (software_ &&
        (flipY || tl.tex_coord.x > br.tex_coord.x ||
         br.position.x - tl.position.x != static_cast<float>(pw) ||
         br.position.y - tl.position.y != static_cast<float>(ph) ||
         tl.position.x != std::floor(tl.position.x) || tl.position.y != std::floor(tl.position.y)))
        return false;
    const float h = br.position.y - tl.position.y;
    const float w = br.position.x - tl.position.x;
    const bool flipX = tl.tex_coord.x > br.tex_coord.x;
    int fw = 0, fh = 0;
    outputSize(fw, fh);
    const double frameArea = static_cast<double>(fw) * fh;
    // An accelerated driver sets up every piece sent: a picture smaller than a twenty-fifth of
    // the frame saves less fill in pieces than they cost.
    if (!software_ && std::fabs(static_cast<double>(w) * h) * 25.0 < frameArea) return false;
    // A draw call costs an accelerated driver about what blending a twenty-fifth of the frame
    // does: opaque pieces smaller than that go with the blended ones (an opaque pixel blends
    // to itself), one call for the picture.
    bool opaqueApart = true;
    if (!software_) {
        double opaqueTexels = 0;
        for (const RowBand& band : entry.cover.bands) {
            const int rows = band.row1 - band.row0;
            if (band.kind == RowBand::Kind::Opaque) opaqueTexels += static_cast<double>(rows) * pw;
            if (band.kind == RowBand::Kind::Mixed && band.in1 > band.in0 && !flipX)
                opaqueTexels += static_cast<double>(rows) * (band.in1 - band.in0);
        }
        const double pixelsPerTexel = std::fabs(static_cast<double>(w) * h) / (double(pw) * ph);
        opaqueApart = opaqueTexels * pixelsPerTexel * 25.0 >= frameArea;
    }
    // The pieces never overlap, so their order is free: the blended ones first, then the
    // opaque ones, two batches however many bands.
    for (const bool opaquePass : {false, true})
        for (const RowBand& original : entry.cover.bands) {
            if (original.kind == RowBand::Kind::Clear) continue;
            RowBand band = original;
            if (rowsMirrored) {
                band.row0 = ph - original.row1;
                band.row1 = ph - original.row0;
            }
            if (colsMirrored) {
                if (original.col1 > 0) {
                    band.col0 = pw - original.col1;
                    band.col1 = pw - original.col0;
                }
                band.in0 = pw - original.in1;
                band.in1 = pw - original.in0;
            }
            // The fraction of the height at a row, a 1/256 row past it: SDL's software renderer
            // cuts the source row from it back down to whole rows, and its arithmetic (fused into
            // multiply-adds on some processors) would lose or repeat a row from a fraction that
            // lands on the row only to the last bit. The same across, for columns.
            const auto at = [](int i, int n) {
                if (i <= 0 || i >= n) return i <= 0 ? 0.0f : 1.0f;
                return (static_cast<float>(i) + 1.0f / 256.0f) / static_cast<float>(n);
            };
            const float f0 = at(band.row0, ph), f1 = at(band.row1, ph);
            // Texture rows run down the quad, or up it when the picture is drawn upside down.
            const float y0 = software_ ? tl.position.y + static_cast<float>(band.row0)
                                       : tl.position.y + (flipY ? 1.0f - f1 : f0) * h;
            const float y1 = software_ ? tl.position.y + static_cast<float>(band.row1)
                                       : tl.position.y + (flipY ? 1.0f - f0 : f1) * h;
            // Columns [c0, c1) of the band, as one piece: the see-through sides left out.
            const auto piece = [&](int c0, int c1, bool opaque) {
                opaque = opaque && opaqueApart;
                if (c1 <= c0 || opaque != opaquePass) return;
                const float g0 = at(c0, pw), g1 = at(c1, pw);
                const float x0 = software_ ? tl.position.x + static_cast<float>(c0)
                                           : tl.position.x + (flipX ? 1.0f - g1 : g0) * w;
                const float x1 = software_ ? tl.position.x + static_cast<float>(c1)
                                           : tl.position.x + (flipX ? 1.0f - g0 : g1) * w;
                SDL_Vertex q[4] = {v[0], v[1], v[2], v[3]};  // bl, br, tr, tl in frame pixels
                q[0].position = {x0, y1};
                q[1].position = {x1, y1};
                q[2].position = {x1, y0};
                q[3].position = {x0, y0};
                const float uL = flipX ? g1 : g0, uR = flipX ? g0 : g1;
                const float vT = flipY ? f1 : f0, vB = flipY ? f0 : f1;
                q[0].tex_coord = {uL, vB};
                q[1].tex_coord = {uR, vB};
                q[2].tex_coord = {uR, vT};
                q[3].tex_coord = {uL, vT};
                useBatch(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                pushQuad(q);
            };
            const int c0 = band.col1 > 0 ? band.col0 : 0, c1 = band.col1 > 0 ? band.col1 : pw;
            // Columns run the other way in a mirrored copy too; its rows are already flipped.
            if (band.kind == RowBand::Kind::Opaque) {
                piece(0, pw, true);
            } else if (band.in1 > band.in0 && !flipX) {
                piece(c0, band.in0, false);
                piece(band.in0, band.in1, true);
                piece(band.in1, c1, false);
            } else if (!flipX) {
                piece(c0, c1, false);
            } else {
                piece(0, pw, false);
            }
        }
    return true;
}

}  // namespace eng

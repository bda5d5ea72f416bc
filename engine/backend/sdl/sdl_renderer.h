// The engine's Renderer over an SDL_Renderer it is given (not owned): a software renderer on a
// surface for headless frames, or a window's accelerated renderer on the desktop. Draws with the
// same texture, blend mode and clip go out as one SDL_RenderGeometry call, across other draws
// that do not overlap them.
//
// Textures are made on this (the main) thread from an Image's pixels on first draw, kept per
// Image and remade when its pixels change; a texture that is current is drawn without asking the
// picture for pixels, so it never causes a decode. Textures are bounded by bytes (those least
// recently drawn go first, never one drawn in the frame under way) and go with their picture.
//
// A frame's draws are kept in order and sent at endFrame: every picture still to be decoded is
// queued for the decoding workers meanwhile, and each draw waits only for its own. The frame
// comes out exactly as if every picture had been ready, whatever the timing. Knowing the whole
// frame, the clear fills only what no opaque picture (or opaque run of rows of one) covers.
//
// Only what shows is sent: a quad wholly off the frame or its clip is dropped, and one reaching
// past the edges is cut there (not on the software renderer, which cuts its copies itself). An
// opaque picture is copied without blending, and one with see-through runs of rows is drawn as
// the rows that show, upright or mirrored. A picture of one colour throughout (a dimming
// backdrop) is drawn as an untextured quad of that colour on accelerated renderers, and a black
// one over the whole frame is not drawn at all there: what lies under it is darkened. On SDL's
// software renderer a picture held at an opacity, a size other than its own or mirrored is drawn
// from a copy made that way (far cheaper paths there than SDL's modulation, stretching and
// flipping), and a mirrored one otherwise as a flipped copy rather than two triangles.
//
// Most frames are the one before with a little moving: a level under its effects, a screen
// under its popup. A frame much like the last is drawn whole into a frame-sized picture (the
// kept frame) and copied from it, but for the batches that changed since the frame before (a
// burst of particles), which are drawn over the copy; the frames after are the kept frame
// copied, with only the rectangles where their batches differ from those it was drawn from (a
// batch that came, went or changed) cleared and drawn again over it: where the batches are the
// same, in the same order, so are the pixels. What differs is gathered on tiles, so that
// particles spread over the frame draw again about what they touch. A frame then costs a
// screen of opaque copy and what changed, where drawing it all costs every picture's fill. The
// kept frame is drawn again every two seconds or so, and when what differs from it grows past
// a share of the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/software_quads.h"
#include "engine/core/portrait_viewport.h"
#include "engine/render/pixel_cover.h"
#include "engine/render/renderer.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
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
    void releaseMemory() override;

    // The part of the output the frame is drawn in, in output pixels (a window wider than the
    // game shows it between bars, see portrait_viewport.h); empty: the whole output. The rest is
    // cleared to the frame's clear colour.
    void setFrameArea(PixelRect pixels) { area_ = pixels; }
    // The surface a software renderer was made on (SDL_CreateSoftwareRenderer): turned pictures
    // are then drawn straight into its pixels. Not given: SDL draws them.
    void setSoftwareTarget(SDL_Surface* surface) { quads_.setTarget(surface); }

    // Rows of a picture all of one kind, as its decode found them (see drawInBands).
    using RowBand = eng::RowBand;

    // Whether a dimming backdrop over the whole frame is folded into what lies under it
    // (darkened instead: a screen of blending less, within a level of the same look). By
    // default on accelerated renderers only: SDL's software blending rounds another way, and
    // its frames are kept exactly as drawn.
    void setFoldsDimming(bool on) { foldDims_ = on; }

    // Whether frames go through the kept frame (see above). By default on accelerated
    // renderers, where fill is the frame's cost; the software renderer's frames are mostly its
    // CPU's work, and its own copies already spare it the costly paths.
    void setKeepsFrame(bool on);
    // Whether what is drawn again where a frame changed goes as the quads' pieces inside those
    // rectangles, one call a batch, rather than as whole batches under a clip
    // for each rectangle. By default on accelerated renderers only: SDL's software renderer
    // copies a cut piece of a stretched picture from rows rounded another way.
    void setCutsChangedPieces(bool on) { cutsPieces_ = on; }
    // Frames since construction that were the kept frame with only what changed drawn again.
    std::uint64_t framesDrawnInPart() const { return framesInPart_; }

    // Geometry calls made since beginFrame (for tests and benchmarks: shows batching).
    int drawCallsThisFrame() const { return drawCalls_; }
    // What the frame under way (or the last one) sent to be filled, in screens (the frame's
    // area): every triangle as sent, clears included, and the part of it sent blended. Off the
    // screen or not, a pixel sent is counted: it is the work handed to the driver.
    double screensSentThisFrame() const;
    double screensBlendedThisFrame() const;
    std::size_t cachedTextures() const { return textures_.size(); }
    // Textures made from pictures since construction (a reset shows as the pictures made again).
    std::uint64_t texturesMade() const { return texturesMade_; }
    // Bytes of all textures held, and their bound: by default three screens of pictures (the
    // frame's pixels or the window's points, whichever is more, at four bytes each).
    std::size_t textureBytes() const { return textureBytes_; }
    void setTextureBudget(std::size_t bytes) { textureBudget_ = bytes; }
    std::size_t textureBudget() const;
    SDL_Renderer* sdlRenderer() const { return sdl_; }

private:
    struct TextureEntry {
        SDL_Texture* texture = nullptr;
        std::uint64_t generation = 0;
        std::uint64_t lastFrame = 0;
        std::size_t bytes = 0;
        std::weak_ptr<const Image> picture;  // expired: the picture is gone, so is the texture
        std::uint64_t uploadedFrame = 0;     // when the texture last took the picture's pixels
        bool pixelsLetGo = false;            // the cache was told the texture holds them
        PixelCover cover;                    // of the pixels it took (bands empty: drawn whole)
        std::uint64_t plainSince = 0;        // drawn as it is (no copy wanted) since then
        // The look (size, opacity, mirroring) it was last drawn at on the software renderer
        // where a copy would serve it better, and when (size 0: several looks that frame).
        std::uint64_t askedFrame = 0;
        int askedW = 0, askedH = 0, askedFlips = 0;
        std::uint8_t askedAlpha = 0;
    };
    // A picture's copy for the software renderer: with an opacity multiplied into its alpha,
    // and stretched to the size it is drawn at or mirrored (1 across, 2 upside down). Outside
    // the texture budget: one per picture, gone with it or when a while undrawn.
    struct CopyEntry {
        SDL_Texture* texture = nullptr;
        std::uint64_t generation = 0;
        std::uint64_t lastFrame = 0;
        int w = 0, h = 0, flips = 0;
        std::uint8_t alpha = 255;
        std::weak_ptr<const Image> picture;
    };
    // A draw kept for the end of the frame (see the header comment).
    struct Deferred {
        enum class Kind { Image, Quad, PushClip, PopClip, BeginOff, EndOff, DrawOff, DrawPie };
        Kind kind = Kind::Quad;
        const Image* image = nullptr;
        std::shared_ptr<const Image> keep;  // the caller's picture may go before endFrame
        Rect rect{};
        Quad quad{};
        Color4B color{};
        BlendMode blend = BlendMode::Alpha;
        float value = 0;
    };
    struct ClipPixels {
        int x, y, w, h;
    };
    SDL_Texture* textureFor(const Image& image);
    TextureEntry* entryOf(const Image& image);
    SDL_Texture* copyFor(const Image& image, TextureEntry& entry, int w, int h, std::uint8_t alpha,
                         bool flipX, bool flipY);
    enum class BandRows { None, Same, Mirrored };
    bool drawInBands(const TextureEntry& entry, SDL_Texture* texture, const SDL_Vertex* corners,
                     int pw, int ph, bool rowsMirrored, bool colsMirrored);
    // The texture drawn as it is, or nullptr when the picture's pixels are needed first.
    SDL_Texture* currentTexture(const Image& image);
    void destroyTexture(std::unordered_map<std::uint64_t, TextureEntry>::iterator it);
    // Down to `budget` bytes, never what this frame drew.
    void trimTextures(std::size_t budget);
    Deferred& defer(Deferred::Kind kind);
    ClipPixels clipPixels(const Rect& windowRect) const;
    // The frame's clear, only where no opaque picture of `draws` covers the frame.
    void clearUncovered(const std::vector<Deferred>& draws);
    void drawDeferred();
    // The last dimming backdrop of `draws` that can be folded into what lies under it (see the
    // .cpp), with the share of those draws' colour it keeps; draws.size() when there is none.
    std::size_t dimToFold(const std::vector<Deferred>& draws, std::uint8_t& kept);
    // Everything drawn so far goes to SDL now, batch by batch.
    void flush();
    struct Batch;
    void sendBatch(const Batch& b);
    // Geometry of batch b's texture and blend mode under `clip` (nullptr: none), one call.
    void sendAs(const Batch& b, const ClipPixels* clip, const SDL_Vertex* vertices,
                std::size_t vertexCount, const int* indices, std::size_t indexCount);
    // The frame's clear as clearUncovered found it, or (`whole`) over the whole frame.
    void sendClear(bool whole);
    // The frame's first batches over its clear: straight to the frame, or through the kept
    // frame, whole or where they changed.
    void flushOverClear();
    // The batch drawn only inside `within` (frame pixels).
    void sendBatchWithin(const Batch& b, const ClipPixels& within);
    // The batch's quads inside the rectangles `inside` marks, those across an edge cut there, as
    // one call; false, sending nothing, when the renderer cannot cut one of them (a turned quad
    // on the software renderer).
    bool sendPiecesWithin(const Batch& b, const std::vector<char>& inside);
    // The corners (tl, tr, bl, br) of batch b's quad q when each of its six vertices is a corner
    // of its box: an upright quad.
    static bool uprightCorners(const Batch& b, std::size_t q, const SDL_Vertex* corner[4]);
    // Where the frame's first batches differ from the last frame's (into changed_); false when
    // that is too much of the frame to be worth drawing in part.
    struct SentBatch;
    bool findChanges(int w, int h, const std::vector<SentBatch>& before,
                     const std::vector<ClipPixels>& beforeQuads);
    bool useKeptFrame(int w, int h);
    // The kept frame copied to the whole frame, pixel for pixel.
    void copyKeptFrame(int w, int h);
    // This frame's batches drawn again inside changed_, over the kept frame's copy.
    void drawChangesOverCopy();
    void dropKeptFrame();
    std::uint64_t keyOf(const Batch& b) const;
    std::uint64_t keyOfClear() const;
    // Triangles' area in frame pixels.
    static double areaOf(const SDL_Vertex* v, const int* indices, int count);
    void destroy(SDL_Texture* texture);
    // The quads gathered for one texture and blend mode join the frame's batches (see Batch).
    void commitStaged();
    // Counts triangles (frame pixels) for screensSentThisFrame.
    void countSent(const SDL_Vertex* v, const int* indices, int count, bool blended);
    void applyClip();
    SDL_Vertex vertex(Vec2 windowPoint, Color4B color, float u, float v) const;
    void pushVertex(Vec2 windowPoint, Color4B color, float u, float v);
    // Four corners (bl, br, tr, tl); false when nothing of it is in the frame or the clip.
    bool pushQuad(const SDL_Vertex* corners);
    void useBatch(SDL_Texture* texture, int sdlBlendMode);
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
    std::unordered_map<std::uint64_t, CopyEntry> copies_;
    std::vector<std::uint8_t> scratch_;  // a faded picture on its way to a stretched copy
    std::size_t textureBytes_ = 0;
    std::size_t textureBudget_ = 0;  // 0: three screens
    std::uint64_t frame_ = 0;
    std::uint64_t texturesMade_ = 0;
    std::vector<Deferred> deferred_;
    bool deferring_ = false;
    bool foldDims_ = true;
    bool clearPending_ = false;
    // Pixels later draws of the frame fill opaquely (by the index of that draw): what an earlier
    // draw sends there is never seen.
    struct Cover {
        int x0, y0, x1, y1;
        std::size_t draw;
    };
    std::vector<Cover> covers_;
    struct Part {
        float x0, y0, x1, y1;
    };
    std::vector<Part> parts_;  // pushQuad's scratch
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> coverBoxes_, clipBoxes_, openBoxes_, nextBoxes_;  // clearUncovered's
    std::vector<SDL_Rect> fillRects_;
    std::size_t replayIndex_ = 0;
    Color4B clear_{};
    bool replaying_ = false;
    int drawCalls_ = 0;
    double pixelsSent_ = 0, pixelsBlended_ = 0;

    // The quads being gathered for one texture and blend mode.
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    int batchMode_ = 0;  // an SDL_BlendMode

    // One draw call: quads of one texture, blend mode and clip, sent in the order of the
    // frame's batches. Quads join an earlier batch of their kind when nothing drawn between
    // overlaps them, which draws every pixel as the original order would.
    struct Bounds {
        float x0, y0, x1, y1;
    };
    struct Batch {
        SDL_Texture* texture = nullptr;
        int mode = 0;
        bool clipped = false;
        ClipPixels clip{};
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        std::vector<Bounds> quads;  // each quad's, in frame pixels
        Bounds bounds{};            // all of them
    };
    std::vector<Batch> batches_;  // the first batchCount_ are this frame's; the rest kept for reuse
    std::size_t batchCount_ = 0;
    std::vector<Bounds> stagedQuads_;  // commitStaged's scratch

    // The kept frame: holds a recent frame's clear and first batches but those that were
    // changing then (`holds`) while no texture has gone since (another may come at the same
    // address).
    SDL_Texture* kept_ = nullptr;
    int keptW_ = 0, keptH_ = 0;
    bool keptHolds_ = false;
    std::uint64_t keptTexturesGone_ = 0;
    bool keepsFrame_ = false;
    bool cutsPieces_ = false;
    std::vector<SDL_Vertex> pieceVertices_;  // sendPiecesWithin's
    std::vector<int> pieceIndices_;
    std::vector<char> rectsOf_;            // per changed rectangle: whether a batch is drawn there
    std::vector<std::size_t> rectStarts_;  // per changed rectangle: the first batch drawn there
    bool clearQueued_ = false;             // the clear waits for the frame's first flush
    bool clearWhole_ = false;              // and covers the whole frame (else fillRects_)
    std::uint64_t texturesGone_ = 0;
    std::uint64_t framesInPart_ = 0;
    // A first flush's batch as the next frame compares it: its key (0: an empty batch) and the
    // pixels it can reach.
    struct SentBatch {
        std::uint64_t key = 0;
        ClipPixels reach{};
        std::size_t firstQuad = 0, quads = 0;  // each quad's reach, in sentQuads_
    };
    std::vector<SentBatch> sent_, lastSent_;  // this frame's, the last frame's
    std::vector<ClipPixels> sentQuads_, lastSentQuads_;
    std::uint64_t lastClearKey_ = 0;
    // What the kept frame holds: the batches and clear it was drawn from, frames since.
    std::vector<SentBatch> keptSent_;
    std::vector<ClipPixels> keptSentQuads_;
    std::uint64_t keptClearKey_ = 0;
    std::uint64_t keptAge_ = 0;
    std::vector<char> matched_;        // findChanges' scratch, per batch of the last frame
    std::vector<char> nowMatched_;     // and per batch of this frame
    std::vector<ClipPixels> changed_;  // where this frame differs from the last
    // findChanges' scratch: the box of what changed in each tile, and runs of changed tiles.
    std::vector<ClipPixels> tiles_;
    struct TileRun {
        int first, last;   // columns, last excluded
        std::size_t rect;  // in changed_
    };
    std::vector<TileRun> runs_;

    SoftwareQuads quads_;
    std::vector<ClipPixels> clips_;
    SDL_Texture* offscreen_ = nullptr;
    int offscreenW_ = 0, offscreenH_ = 0;
    SDL_Texture* previousTarget_ = nullptr;
    bool inOffscreen_ = false;
};

}  // namespace eng

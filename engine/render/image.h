// Images: pictures read by asset file name (WebP through libwebp, PNG). The size is known from the
// file's header at once; the pixels are decoded the first time something needs them, on the
// asking thread or ahead of time on a worker thread (prefetch). Decoded pixels are kept in a
// cache bounded by memory (least recently used goes first). The cache's lock is never held
// around a file read or a decode.
//
// A picture "x.webp" may come with a reduced copy "x.thumb.webp" in the asset pack: a decode at
// a reduced scale that the copy still covers reads the copy instead (same result, fewer pixels to
// decode).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/types.h"
#include "engine/render/pixel_cover.h"

namespace eng {

class Image : public std::enable_shared_from_this<Image> {
public:
    // Decoded pixels: RGBA (straight alpha), row 0 at the top; `generation` tells one decode
    // from the next. `cover` is found by the decode itself, on the thread that decodes.
    struct Pixels {
        int width = 0, height = 0;
        std::uint64_t generation = 0;
        std::vector<std::uint8_t> rgba;
        PixelCover cover;
    };

    // From RGBA pixels (straight alpha), e.g. rendered text.
    Image(std::string name, int width, int height, std::vector<std::uint8_t> rgba);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    // The pixels: decodes them now on this thread, or waits for the worker already at it. Empty
    // rgba if decoding failed. What is returned stays valid while held, even if the cache lets
    // the picture's pixels go meanwhile.
    std::shared_ptr<const Pixels> pixels() const;
    // Starts decoding on a worker thread (at least at `scale`, see requestDecodeScale) unless
    // the pixels are there or on their way. Never waits; does nothing where threads cannot run.
    void prefetch(float scale = 1.0f) const;
    // Whether pixels() would return at once: decoded at the scale asked for, or failed.
    bool isReady() const;
    // Generation of the latest decode (0 before the first).
    std::uint64_t generation() const;
    // Whether pixels of `generation` still show the picture as its drawers want it: nothing
    // newer was decoded and no drawer has asked for more detail since. A texture made from them
    // can be drawn as it is, whether or not the cache still holds the pixels.
    bool isCurrent(std::uint64_t generation) const;
    // Size of the latest decode: the picture's size, or less after a reduced-resolution decode.
    int pixelWidth() const;
    int pixelHeight() const;
    // A drawer shows the picture at about `scale` (0..1]; the pixels may then be decoded at
    // the largest scale any drawer asked for. Width, height and size() stay the full picture's.
    void requestDecodeScale(float scale) const;
    // The file a decode at full detail reads now: the dense copy on a dense screen, if the
    // pack has one, else the picture's own file.
    std::string sourceFile() const;
    // Unique for the life of the process (texture caches key on it, not on the address).
    std::uint64_t id() const { return id_; }
    // The pixels of `generation` are held elsewhere now (a texture made from them): the cache
    // lets its copy go. A picture from a file decodes again when its pixels are next asked for,
    // at the same scale and under the same generation, so what was made from them stays
    // current; a picture made from pixels keeps them (there is nothing to decode again).
    void letPixelsGo(std::uint64_t generation) const;

private:
    friend class ImageCache;
    friend struct ImageDecoding;
    std::string name_;
    std::string path_;
    std::string reducedPath_;        // asset name of the reduced copy, if the pack has one
    mutable std::string densePath_;  // asset name of the dense-screen copy, if the pack has one
    int width_ = 0, height_ = 0;
    // Guarded by the cache's lock (set once for pictures made from pixels).
    mutable std::shared_ptr<const Pixels> pixels_;
    mutable std::uint64_t generation_ = 0;
    mutable int pixelWidth_ = 0, pixelHeight_ = 0;
    mutable float decodeScale_ = 0.0f;  // largest scale asked for; 0 until someone asks
    mutable float decodedScale_ = 1.0f;
    mutable std::uint64_t lastUse_ = 0;
    mutable bool decoding_ = false;  // a decode is queued or under way
    mutable float decodingScale_ = 1.0f;
    mutable std::size_t reservedBytes_ = 0;  // budget held for the decode under way
    mutable bool decodeFailed_ = false;
    mutable bool decodingDense_ = false;  // the decode under way reads the dense copy
    mutable bool denseDecoded_ = false;   // the pixels held come from the dense copy
    // Pixels let go by letPixelsGo: a decode at this scale gives them back under the same
    // generation.
    mutable bool letGo_ = false;
    mutable float letGoScale_ = 0.0f;
    mutable float lastDecodeScale_ = 0.0f;  // the scale the latest decode ran at
    // Asked for by a prefetch since the cache last let go of unused pictures.
    mutable bool prefetched_ = false;
    bool fromFile_ = false;
    bool isWebp_ = false;
    std::uint64_t id_ = 0;

    Image() = default;
};

class ImageCache {
public:
    static ImageCache& get();
    // The picture named `file` (cached by name); nullptr and one warning when it is missing or
    // not a picture we can read.
    std::shared_ptr<Image> load(const std::string& file);
    // load(file), then Image::prefetch: the pixels are decoded on a worker thread before
    // anything draws them. Missing files warn as load does.
    void prefetch(const std::string& file, float scale = 1.0f);
    // Device pixels per point of the screen drawn on; above kDenseCopyDensity the dense copies
    // of the pictures are decoded (the director tells it every frame).
    void setScreenDensity(float devicePixelsPerPoint);
    float screenDensity() const;
    // Decoded-pixel budget in bytes (default 256 MiB).
    void setBudget(std::size_t bytes);
    // A screen was replaced: pictures nobody holds any more (no sprite, no decode under way)
    // leave the cache with their pixels, except those a prefetch asked for since the last call
    // (the next screen's). Their textures go with them.
    void letGoOfUnused();
    std::size_t decodedBytes() const;
    std::size_t peakDecodedBytes() const;
    void clear();
    // The system is short of memory: clear(), and the decoded pixels of every picture go too (a
    // picture drawn again decodes again). Safe from any thread.
    void releaseMemory();
    // Pixels of file pictures currently decoded (for tests).
    std::size_t decodedCount() const;
    // Decodes run so far, on any thread (for tests and benchmarks).
    std::size_t decodeCount() const;
    // Blocks until no decode is queued or under way (tests).
    void waitUntilIdle();

private:
    friend struct ImageDecoding;
    // Releases the least recently used pictures until `incomingBytes` more fit the budget
    // beside the pixels held and the decodes under way (cache lock held).
    static void evictOverBudget(const Image* keep, std::size_t incomingBytes = 0);
};

// Screens with more device pixels per point than this read the pictures' dense copies: at 1.3
// a standard picture would be stretched enough to look soft.
inline constexpr float kDenseCopyDensity = 1.3f;
// "x.webp" -> "x@2x.webp" (the name of a picture's dense-screen copy).
std::string denseCopyName(const std::string& file);

// Pictures larger than this on a side are refused before anything is allocated.
inline constexpr int kMaxImageSide = 16384;
// The decoded size a picture may have when nobody says otherwise (the cache's default budget).
inline constexpr std::size_t kDefaultDecodeLimit = 256u * 1024u * 1024u;

// Decodes a WebP or PNG file fully (used by tools and tests as well).
bool decodeImageFile(const std::string& path, int& width, int& height,
                     std::vector<std::uint8_t>& rgba, std::string* error);
// Decodes encoded WebP or PNG bytes; a WebP may be decoded scaled down to `scale` (0..1].
// Damaged data, a side beyond kMaxImageSide, pixels beyond `maxBytes` and a failed allocation
// all give false with the reason in `error` and `rgba` empty, never a hang or a crash.
bool decodeImageBytes(const std::uint8_t* data, std::size_t size, float scale, int& width,
                      int& height, std::vector<std::uint8_t>& rgba, std::string* error,
                      std::size_t maxBytes = kDefaultDecodeLimit);
// Width and height from a WebP or PNG header (the first bytes of the file are enough).
bool readImageHeader(const std::uint8_t* data, std::size_t size, int& width, int& height);

}  // namespace eng

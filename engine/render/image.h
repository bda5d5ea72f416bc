// Images: pictures read by asset file name (WebP through libwebp, PNG). The size is known from the
// file's header at once; the pixels are decoded the first time something draws the picture.
// Decoded pixels are kept in a cache bounded by memory (least recently drawn goes first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/types.h"

namespace eng {

class Image {
public:
    // From RGBA pixels (straight alpha), e.g. rendered text.
    Image(std::string name, int width, int height, std::vector<std::uint8_t> rgba);
    ~Image();
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    // RGBA pixels, row 0 at the top; decodes on first use. Empty if decoding failed.
    const std::vector<std::uint8_t>& pixels() const;
    // Changes whenever the pixels are (re)decoded, so texture caches know to refresh.
    std::uint64_t generation() const;
    // Size of pixels(): the picture's size, or less after a reduced-resolution decode.
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // A drawer shows the picture at about `scale` (0..1]; the pixels may then be decoded at
    // the largest scale any drawer asked for. Width, height and size() stay the full picture's.
    void requestDecodeScale(float scale) const;
    // Unique for the life of the process (texture caches key on it, not on the address).
    std::uint64_t id() const { return id_; }
    // Backend texture slot (owned by the renderer that made it).
    mutable void* backendTexture = nullptr;
    mutable std::uint64_t backendGeneration = 0;

private:
    friend class ImageCache;
    std::string name_;
    std::string path_;
    int width_ = 0, height_ = 0;
    mutable std::vector<std::uint8_t> pixels_;
    mutable bool decoded_ = false;
    mutable std::uint64_t generation_ = 0;
    mutable int pixelWidth_ = 0, pixelHeight_ = 0;
    mutable float decodeScale_ = 0.0f;  // largest scale asked for; 0 until someone asks
    mutable float decodedScale_ = 1.0f;
    mutable std::uint64_t lastUse_ = 0;
    mutable bool decodeFailed_ = false;
    bool fromFile_ = false;
    bool isWebp_ = false;
    std::uint64_t id_ = 0;

    Image() = default;
    // Both run with the cache's lock held.
    void decodeLocked() const;
    void releaseLocked() const;
};

class ImageCache {
public:
    static ImageCache& get();
    // The picture named `file` (cached by name); nullptr and one warning when it is missing or
    // not a picture we can read.
    std::shared_ptr<Image> load(const std::string& file);
    // Decoded-pixel budget in bytes (default 256 MiB).
    void setBudget(std::size_t bytes);
    std::size_t decodedBytes() const;
    std::size_t peakDecodedBytes() const;
    void clear();
    // Pixels of file pictures currently decoded (for tests).
    std::size_t decodedCount() const;

private:
    friend class Image;
    // Frees least recently drawn pixels until the budget holds (cache lock held).
    // Releases the least recently drawn pictures until `incomingBytes` more fit the budget.
    static void evictOverBudget(const Image* keep, std::size_t incomingBytes = 0);
};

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

// Images: pictures read by asset file name (WebP through libwebp, PNG). The size is known from the
// file's header at once; the pixels are decoded the first time something draws the picture.
// Decoded pixels are kept in a cache bounded by memory (least recently drawn goes first).
#pragma once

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
    bool fromFile_ = false;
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
};

// Decodes a WebP or PNG file fully (used by tools and tests as well).
bool decodeImageFile(const std::string& path, int& width, int& height,
                     std::vector<std::uint8_t>& rgba, std::string* error);

}  // namespace eng

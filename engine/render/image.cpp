#include "engine/render/image.h"

#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "engine/assets/asset_paths.h"
#include "engine/base/log.h"

namespace eng {
namespace {

struct CacheState {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<Image>> byName;
    std::unordered_set<std::string> missing;
    std::unordered_set<const Image*> decoded;
    std::size_t budget = 256u * 1024u * 1024u;
    std::size_t decodedBytes = 0;
    std::size_t peak = 0;
    std::uint64_t tick = 0;
    bool dying = false;

    ~CacheState() {
        // Images still alive elsewhere must not reach back into a half-destroyed cache.
        dying = true;
        byName.clear();
        decoded.clear();
    }
};

CacheState& cacheState() {
    static CacheState state;
    return state;
}

std::uint64_t nextGeneration() {
    static std::uint64_t counter = 0;
    return ++counter;
}

std::uint64_t nextId() {
    static std::uint64_t counter = 0;
    return ++counter;
}

bool isPng(const std::uint8_t* d, std::size_t n) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return n >= 8 && std::memcmp(d, sig, 8) == 0;
}

bool isWebp(const std::uint8_t* d, std::size_t n) {
    return n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0;
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    if (limit == 0) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < 0) return false;
        in.seekg(0, std::ios::beg);
        bytes.resize(static_cast<std::size_t>(size));
    } else {
        bytes.resize(limit);
    }
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

// Refuses a picture whose pixels would not fit before anything is allocated: a damaged or
// hostile header may claim any size.
bool fitsDecodeLimits(int width, int height, std::size_t maxBytes, std::string* error) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        if (error)
            *error = std::to_string(width) + " x " + std::to_string(height) +
                     " is not a size we decode (1 to " + std::to_string(kMaxImageSide) +
                     " on a side)";
        return false;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (bytes > maxBytes) {
        if (error)
            *error = std::to_string(width) + " x " + std::to_string(height) + " needs " +
                     std::to_string(bytes >> 20) + " MiB, more than the " +
                     std::to_string(maxBytes >> 20) + " MiB picture budget";
        return false;
    }
    return true;
}

// Allocates the pixel buffer; false (with the reason) when memory runs out.
bool allocatePixels(std::vector<std::uint8_t>& rgba, std::size_t bytes, std::string* error) {
    try {
        rgba.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        rgba.clear();
        if (error) *error = "out of memory for " + std::to_string(bytes >> 20) + " MiB of pixels";
        return false;
    }
    return true;
}

// libpng's own memory reader: it sees the end of the buffer, so a chunk whose length runs past
// the end is an error rather than an endless wait for more bytes.
bool decodePng(const std::uint8_t* data, std::size_t size, std::size_t maxBytes, int& width,
               int& height, std::vector<std::uint8_t>& rgba, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        if (error) *error = std::string("not a readable PNG: ") + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    const int w = static_cast<int>(std::min<png_uint_32>(image.width, INT32_MAX));
    const int h = static_cast<int>(std::min<png_uint_32>(image.height, INT32_MAX));
    if (!fitsDecodeLimits(w, h, maxBytes, error) ||
        !allocatePixels(rgba, PNG_IMAGE_SIZE(image), error)) {
        png_image_free(&image);
        return false;
    }
    // Frees the reader whether it succeeds or not.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        rgba.clear();
        if (error) *error = std::string("PNG data is damaged: ") + image.message;
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool decodeWebp(const std::uint8_t* data, std::size_t size, float scale, std::size_t maxBytes,
                int& width, int& height, std::vector<std::uint8_t>& rgba, std::string* error) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        if (error) *error = "libwebp version mismatch";
        return false;
    }
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) {
        if (error) *error = "not a readable WebP header";
        return false;
    }
    if (!fitsDecodeLimits(config.input.width, config.input.height, SIZE_MAX, error)) return false;
    int outW = config.input.width, outH = config.input.height;
    if (scale > 0.0f && scale < 1.0f) {
        outW = std::max(1, static_cast<int>(std::lround(outW * scale)));
        outH = std::max(1, static_cast<int>(std::lround(outH * scale)));
        if (outW < config.input.width || outH < config.input.height) {
            config.options.use_scaling = 1;
            config.options.scaled_width = outW;
            config.options.scaled_height = outH;
        }
    }
    if (!fitsDecodeLimits(outW, outH, maxBytes, error) ||
        !allocatePixels(rgba, static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH) * 4,
                        error))
        return false;
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = rgba.data();
    config.output.u.RGBA.stride = outW * 4;
    config.output.u.RGBA.size = rgba.size();
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        rgba.clear();
        if (error) *error = "WebP data is damaged (libwebp status " + std::to_string(status) + ")";
        return false;
    }
    width = outW;
    height = outH;
    return true;
}

}  // namespace

bool readImageHeader(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    if (isPng(data, size)) {
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
        const std::uint32_t w = bigEndian32(data + 16), h = bigEndian32(data + 20);
        if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    if (isWebp(data, size)) {
        int w = 0, h = 0;
        if (!WebPGetInfo(data, size, &w, &h) || w <= 0 || h <= 0 || w > kMaxImageSide ||
            h > kMaxImageSide)
            return false;
        width = w;
        height = h;
        return true;
    }
    return false;
}

bool decodeImageBytes(const std::uint8_t* data, std::size_t size, float scale, int& width,
                      int& height, std::vector<std::uint8_t>& rgba, std::string* error,
                      std::size_t maxBytes) {
    bool ok = false;
    if (isWebp(data, size))
        ok = decodeWebp(data, size, scale, maxBytes, width, height, rgba, error);
    else if (isPng(data, size))
        ok = decodePng(data, size, maxBytes, width, height, rgba, error);
    else if (error)
        *error = "neither WebP nor PNG";
    if (!ok) rgba.clear();
    return ok;
}

bool decodeImageFile(const std::string& path, int& width, int& height,
                     std::vector<std::uint8_t>& rgba, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!readFile(path, bytes, 0)) {
        if (error) *error = "cannot read " + path;
        rgba.clear();
        return false;
    }
    return decodeImageBytes(bytes.data(), bytes.size(), 1.0f, width, height, rgba, error);
}

// --- Image --------------------------------------------------------------------------------------

Image::Image(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : name_(std::move(name)),
      width_(width),
      height_(height),
      pixels_(std::move(rgba)),
      decoded_(true),
      generation_(nextGeneration()),
      pixelWidth_(width),
      pixelHeight_(height),
      id_(nextId()) {
    if (pixels_.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        pixels_.clear();
}

Image::~Image() {
    if (!fromFile_ || !decoded_) return;
    CacheState& s = cacheState();
    if (s.dying) return;
    std::lock_guard lock(s.mutex);
    if (s.decoded.erase(this) > 0) s.decodedBytes -= pixels_.size();
}

const std::vector<std::uint8_t>& Image::pixels() const {
    if (!fromFile_) return pixels_;
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    lastUse_ = ++s.tick;
    const float wanted = decodeScale_ > 0.0f ? decodeScale_ : 1.0f;
    // A drawer now needs more detail than the decoded pixels hold.
    if (decoded_ && wanted > decodedScale_ + 1e-3f && isWebp_) releaseLocked();
    if (!decoded_ && !decodeFailed_) decodeLocked();
    return pixels_;
}

std::uint64_t Image::generation() const { return generation_; }

void Image::requestDecodeScale(float scale) const {
    if (!(scale > 0.0f)) return;
    decodeScale_ = std::max(decodeScale_, std::min(scale, 1.0f));
}

void Image::releaseLocked() const {
    if (!decoded_) return;
    CacheState& s = cacheState();
    if (s.decoded.erase(this) > 0) s.decodedBytes -= pixels_.size();
    pixels_.clear();
    pixels_.shrink_to_fit();
    decoded_ = false;
}

void Image::decodeLocked() const {
    CacheState& s = cacheState();
    std::vector<std::uint8_t> bytes;
    std::string error;
    int w = 0, h = 0;
    const float wanted = decodeScale_ > 0.0f ? decodeScale_ : 1.0f;
    // Decode a little above the asked scale so the shown picture keeps its sharpness.
    const float scale = wanted >= 1.0f ? 1.0f : std::min(1.0f, wanted * 1.05f);
    // Make room before decoding, so the pixels held never pass the budget on the way.
    const auto side = [scale](int n) { return static_cast<std::size_t>(std::ceil(n * scale)); };
    // A picture larger than the whole budget is refused below; the others stay.
    const std::size_t incoming = side(width_) * side(height_) * 4;
    if (incoming <= s.budget) ImageCache::evictOverBudget(this, incoming);
    if (!readAsset(path_, bytes)) {
        error = "cannot read the file";
    } else if (decodeImageBytes(bytes.data(), bytes.size(), scale, w, h, pixels_, &error,
                                s.budget)) {
        decoded_ = true;
        pixelWidth_ = w;
        pixelHeight_ = h;
        decodedScale_ = isWebp_ ? scale : 1.0f;
        generation_ = nextGeneration();
        s.decoded.insert(this);
        s.decodedBytes += pixels_.size();
        s.peak = std::max(s.peak, s.decodedBytes);
        ImageCache::evictOverBudget(this);
        return;
    }
    decodeFailed_ = true;
    pixels_.clear();
    warnOnce(LogCategory::Assets, "decode:" + name_,
             "cannot decode picture " + name_ + ": " + error);
}

// --- ImageCache ---------------------------------------------------------------------------------

void ImageCache::evictOverBudget(const Image* keep, std::size_t incomingBytes) {
    CacheState& s = cacheState();
    while (s.decodedBytes + incomingBytes > s.budget) {
        const Image* oldest = nullptr;
        for (const Image* img : s.decoded)
            if (img != keep && (!oldest || img->lastUse_ < oldest->lastUse_)) oldest = img;
        if (!oldest) return;
        oldest->releaseLocked();
    }
}

ImageCache& ImageCache::get() {
    static ImageCache cache;
    cacheState();  // the state outlives every image the cache hands out
    return cache;
}

std::shared_ptr<Image> ImageCache::load(const std::string& file) {
    CacheState& s = cacheState();
    {
        std::lock_guard lock(s.mutex);
        if (auto it = s.byName.find(file); it != s.byName.end()) return it->second;
        if (s.missing.count(file)) return nullptr;
    }
    std::string reason;
    std::shared_ptr<Image> image;
    const bool found = !file.empty() && assetExists(file);
    std::vector<std::uint8_t> head;
    int w = 0, h = 0;
    if (!found) {
        reason = "missing picture " + file;
    } else if (!readAsset(file, head, 4096)) {
        reason = "cannot read picture " + file;
    } else if (!readImageHeader(head.data(), head.size(), w, h)) {
        reason = "not a WebP or PNG picture: " + file;
    } else {
        image = std::shared_ptr<Image>(new Image());
        image->name_ = file;
        image->path_ = file;  // read again through the asset source
        image->width_ = w;
        image->height_ = h;
        image->pixelWidth_ = w;
        image->pixelHeight_ = h;
        image->fromFile_ = true;
        image->isWebp_ = isWebp(head.data(), head.size());
        image->id_ = nextId();
    }
    std::lock_guard lock(s.mutex);
    if (!image) {
        s.missing.insert(file);
        warnOnce(LogCategory::Assets, "load:" + file, reason);
        return nullptr;
    }
    auto [it, inserted] = s.byName.emplace(file, image);
    return it->second;
}

void ImageCache::setBudget(std::size_t bytes) {
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    s.budget = bytes;
    ImageCache::evictOverBudget(nullptr);
}

std::size_t ImageCache::decodedBytes() const {
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    return s.decodedBytes;
}

std::size_t ImageCache::peakDecodedBytes() const {
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    return s.peak;
}

std::size_t ImageCache::decodedCount() const {
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    return s.decoded.size();
}

void ImageCache::clear() {
    CacheState& s = cacheState();
    std::unordered_map<std::string, std::shared_ptr<Image>> old;
    {
        std::lock_guard lock(s.mutex);
        old.swap(s.byName);
        s.missing.clear();
        s.peak = s.decodedBytes;
    }
    // Pictures still held by sprites keep their pixels; the rest go now (outside the lock, as
    // their destructors take it).
    old.clear();
    std::lock_guard lock(s.mutex);
    s.peak = s.decodedBytes;
}

}  // namespace eng

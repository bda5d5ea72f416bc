#include "engine/render/image.h"

#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/assets/asset_paths.h"
#include "engine/base/background_thread.h"
#include "engine/base/log.h"

namespace eng {
namespace {

// Everything below is guarded by `mutex`, including the cache's fields of every Image.
struct CacheState {
    std::mutex mutex;
    std::condition_variable decodeDone;  // some decode finished
    std::condition_variable jobQueued;   // for the workers: a job, or time to stop
    std::unordered_map<std::string, std::shared_ptr<Image>> byName;
    std::unordered_set<std::string> missing;
    std::unordered_set<const Image*> decoded;
    std::size_t budget = 256u * 1024u * 1024u;
    float density = 1.0f;  // device pixels per point of the screen
    std::size_t decodedBytes = 0;
    std::size_t reservedBytes = 0;  // held for decodes under way
    std::size_t peak = 0;
    std::size_t decodes = 0;
    std::size_t busy = 0;  // decodes queued or under way
    std::uint64_t tick = 0;
    std::deque<std::shared_ptr<const Image>> jobs;
    std::vector<std::thread> workers;
    bool stopping = false;
    bool noWorkers = false;  // threads could not be started
    bool dying = false;

    ~CacheState() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        jobQueued.notify_all();
        for (std::thread& t : workers) t.join();
        // Images still alive elsewhere must not reach back into a half-destroyed cache.
        dying = true;
        jobs.clear();
        byName.clear();
        decoded.clear();
    }
};

CacheState& cacheState() {
    // The asset search path and source are made first so that they outlive the decoding
    // workers (statics go in the reverse order they were made); any safe name makes the source.
    static const bool sourcesMade = (assetSearchPaths(), assetExists("."), true);
    (void)sourcesMade;
    static CacheState state;
    return state;
}

// Both are taken on any thread: decoding workers, and whoever makes a picture from pixels.
std::uint64_t nextGeneration() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

std::uint64_t nextId() {
    static std::atomic<std::uint64_t> counter{0};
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

// --- Decoding ----------------------------------------------------------------------------------
//
// A decode is started with the cache's lock held (startLocked: budget reserved, image marked as
// decoding), runs without it (run: file read and decode), and ends with the lock taken again to
// install the pixels. Workers run queued decodes; pixels() runs one on the asking thread.

struct ImageDecoding {
    static float wantedScale(const Image& img) {
        return img.decodeScale_ > 0.0f ? img.decodeScale_ : 1.0f;
    }

    // The scale a decode for the current wishes runs at: a little above the asked scale, so the
    // shown picture keeps its sharpness.
    static float targetScale(const Image& img) {
        const float wanted = wantedScale(img);
        return wanted >= 1.0f || !img.isWebp_ ? 1.0f : std::min(1.0f, wanted * 1.05f);
    }

    // A drawer wants full detail on a dense screen, and the picture has a copy for it.
    static bool wantsDenseLocked(const Image& img) {
        return !img.densePath_.empty() && cacheState().density > kDenseCopyDensity &&
               wantedScale(img) >= 1.0f;
    }

    static bool needsFinerLocked(const Image& img) {
        return (img.isWebp_ && wantedScale(img) > img.decodedScale_ + 1e-3f) ||
               (wantsDenseLocked(img) && !img.denseDecoded_);
    }

    static void releaseLocked(const Image& img) {
        if (!img.pixels_) return;
        CacheState& s = cacheState();
        if (s.decoded.erase(&img) > 0) s.decodedBytes -= img.pixels_->rgba.size();
        img.pixels_.reset();
    }

    static void startLocked(const Image& img) {
        CacheState& s = cacheState();
        const bool dense = wantsDenseLocked(img);
        const float scale = dense ? 2.0f : targetScale(img);
        const auto side = [scale](int n) { return static_cast<std::size_t>(std::ceil(n * scale)); };
        const std::size_t bytes = side(img.width_) * side(img.height_) * 4;
        // Make room before decoding, so the pixels held never pass the budget on the way. A
        // picture larger than the whole budget is refused by the decode; the others stay.
        if (bytes <= s.budget) ImageCache::evictOverBudget(&img, bytes);
        img.decoding_ = true;
        img.decodingScale_ = dense ? 1.0f : scale;
        img.decodingDense_ = dense;
        img.reservedBytes_ = bytes;
        s.reservedBytes += bytes;
        ++s.busy;
    }

    // Called with `lock` held and the decode started; returns with it held again.
    static void run(std::unique_lock<std::mutex>& lock, const Image& img) {
        CacheState& s = cacheState();
        const float scale = img.decodingScale_;
        const std::string path = img.path_, reducedPath = img.reducedPath_, name = img.name_;
        const std::string densePath = img.decodingDense_ ? img.densePath_ : std::string();
        const int fullWidth = img.width_, fullHeight = img.height_;
        const bool webp = img.isWebp_;
        const std::size_t maxBytes = s.budget;
        lock.unlock();

        auto pixels = std::make_shared<Image::Pixels>();
        std::string error;
        bool dense = false;
        if (!densePath.empty()) {
            // The copy is checked like any picture: a broken one costs its sharpness, not the
            // picture.
            dense = decodeImageBytesOf(densePath, *pixels, maxBytes, error) &&
                    pixels->width == 2 * fullWidth && pixels->height == 2 * fullHeight;
            if (!dense) {
                if (error.empty()) error = "not twice the size of " + name;
                warnOnce(LogCategory::Assets, "dense:" + densePath,
                         "cannot use the dense-screen copy " + densePath + " (" + error +
                             "); decoding " + name);
                error.clear();
                *pixels = Image::Pixels{};
            }
        }
        const bool ok = dense || decodeFile(path, reducedPath, fullWidth, webp, scale, maxBytes,
                                            *pixels, error);
        // Still off the lock: a renderer making a texture from them then scans nothing.
        if (ok) pixels->cover = coverOf(pixels->rgba, pixels->width, pixels->height);

        lock.lock();
        s.reservedBytes -= img.reservedBytes_;
        img.reservedBytes_ = 0;
        img.decoding_ = false;
        if (img.decodingDense_ && !dense) img.densePath_.clear();  // never tried again
        img.decodingDense_ = false;
        --s.busy;
        ++s.decodes;
        if (ok) {
            releaseLocked(img);
            // The same pixels again after they were let go: what was made from them is still
            // what they show.
            const bool again = img.letGo_ && img.generation_ != 0 && scale == img.letGoScale_ &&
                               dense == img.denseDecoded_;
            img.letGo_ = false;
            img.lastDecodeScale_ = scale;
            pixels->generation = again ? img.generation_ : nextGeneration();
            img.generation_ = pixels->generation;
            img.pixelWidth_ = pixels->width;
            img.pixelHeight_ = pixels->height;
            // A reduced copy decoded whole may hold more than was asked for.
            img.decodedScale_ =
                webp ? std::min(1.0f,
                                std::max(scale, static_cast<float>(pixels->width) /
                                                    static_cast<float>(std::max(1, fullWidth))))
                     : 1.0f;
            img.denseDecoded_ = dense;
            s.decodedBytes += pixels->rgba.size();
            img.pixels_ = std::move(pixels);
            s.decoded.insert(&img);
            s.peak = std::max(s.peak, s.decodedBytes);
            ImageCache::evictOverBudget(&img);
        } else {
            img.decodeFailed_ = true;
            warnOnce(LogCategory::Assets, "decode:" + name,
                     "cannot decode picture " + name + ": " + error);
        }
        s.decodeDone.notify_all();
    }

    static bool decodeImageBytesOf(const std::string& path, Image::Pixels& out,
                                   std::size_t maxBytes, std::string& error) {
        std::vector<std::uint8_t> bytes;
        if (!readAsset(path, bytes)) {
            error = "cannot read the file";
            return false;
        }
        return decodeImageBytes(bytes.data(), bytes.size(), 1.0f, out.width, out.height, out.rgba,
                                &error, maxBytes);
    }

    static bool decodeFile(const std::string& path, const std::string& reducedPath, int fullWidth,
                           bool webp, float scale, std::size_t maxBytes, Image::Pixels& out,
                           std::string& error) {
        std::vector<std::uint8_t> bytes;
        if (webp && scale < 1.0f && !reducedPath.empty()) {
            // A reduced copy that still has the pixels asked for decodes in a fraction of the
            // time (libwebp's scaled decode costs as much as a full one).
            int w = 0, h = 0;
            const int wantedWidth = std::max(1, static_cast<int>(std::lround(fullWidth * scale)));
            std::string why;
            if (!readAsset(reducedPath, bytes) || !isWebp(bytes.data(), bytes.size()) ||
                !readImageHeader(bytes.data(), bytes.size(), w, h)) {
                why = "not a readable WebP";
            } else if (wantedWidth > w) {
                // Too small for this drawer: the full picture it is.
            } else {
                // A copy not much larger is decoded whole: libwebp's scaling costs more than
                // the few extra pixels.
                const float copyScale = w * 4 <= wantedWidth * 5 ? 1.0f
                                                                 : static_cast<float>(wantedWidth) /
                                                                       static_cast<float>(w);
                if (decodeImageBytes(bytes.data(), bytes.size(), copyScale, out.width, out.height,
                                     out.rgba, &why, maxBytes))
                    return true;
            }
            if (!why.empty())
                warnOnce(LogCategory::Assets, "reduced:" + reducedPath,
                         "cannot use the reduced copy " + reducedPath + " (" + why +
                             "); decoding the full picture");
        }
        if (!readAsset(path, bytes)) {
            error = "cannot read the file";
            return false;
        }
        return decodeImageBytes(bytes.data(), bytes.size(), scale, out.width, out.height, out.rgba,
                                &error, maxBytes);
    }

    static void workerLoop() {
        CacheState& s = cacheState();
        std::unique_lock lock(s.mutex);
        for (;;) {
            s.jobQueued.wait(lock, [&] { return s.stopping || !s.jobs.empty(); });
            if (s.stopping) return;
            std::shared_ptr<const Image> job = std::move(s.jobs.front());
            s.jobs.pop_front();
            run(lock, *job);
            // Let go before anyone sees the decode done, so a picture nobody else holds is
            // seen unused at once; unless this is the last holder: the destructor takes the
            // lock itself.
            if (job.use_count() > 1) {
                job.reset();
            } else {
                lock.unlock();
                job.reset();
                lock.lock();
            }
        }
    }

    // Whether there are workers to queue for (none where threads cannot start: pictures are
    // then decoded by whoever asks for their pixels).
    static bool ensureWorkersLocked() {
        CacheState& s = cacheState();
        if (!s.workers.empty() || s.noWorkers) return !s.workers.empty();
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
        for (unsigned i = 0; i < count; ++i) {
            std::optional<std::thread> worker =
                startBackgroundThread(workerLoop, ThreadPriority::Normal);
            if (!worker) break;
            s.workers.push_back(std::move(*worker));
        }
        s.noWorkers = s.workers.empty();
        return !s.noWorkers;
    }
};

// --- Image --------------------------------------------------------------------------------------

Image::Image(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : name_(std::move(name)), width_(width), height_(height), id_(nextId()) {
    auto pixels = std::make_shared<Pixels>();
    if (rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        pixels->width = width;
        pixels->height = height;
        pixels->rgba = std::move(rgba);
        pixels->cover = coverOf(pixels->rgba, width, height);
    }
    pixels->generation = nextGeneration();
    generation_ = pixels->generation;
    pixelWidth_ = pixels->width;
    pixelHeight_ = pixels->height;
    pixels_ = std::move(pixels);
}

Image::~Image() {
    if (!fromFile_) return;
    CacheState& s = cacheState();
    if (s.dying) return;
    std::lock_guard lock(s.mutex);
    ImageDecoding::releaseLocked(*this);
}

std::shared_ptr<const Image::Pixels> Image::pixels() const {
    if (!fromFile_) return pixels_;
    static const auto none = std::make_shared<const Pixels>();
    CacheState& s = cacheState();
    std::unique_lock lock(s.mutex);
    lastUse_ = ++s.tick;
    for (;;) {
        if (decoding_) {
            s.decodeDone.wait(lock);
            continue;
        }
        if (decodeFailed_) return none;
        const bool finer = ImageDecoding::needsFinerLocked(*this);
        if (pixels_ && !finer) return pixels_;
        // A drawer now needs more detail than the decoded pixels hold.
        ImageDecoding::releaseLocked(*this);
        ImageDecoding::startLocked(*this);
        ImageDecoding::run(lock, *this);
    }
}

void Image::prefetch(float scale) const {
    if (!fromFile_) return;
    requestDecodeScale(scale);
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    prefetched_ = true;
    if (decoding_ || decodeFailed_) return;
    if (pixels_ && !ImageDecoding::needsFinerLocked(*this)) return;
    if (!ImageDecoding::ensureWorkersLocked()) return;
    lastUse_ = ++s.tick;
    ImageDecoding::releaseLocked(*this);
    ImageDecoding::startLocked(*this);
    s.jobs.push_back(shared_from_this());
    s.jobQueued.notify_one();
}

bool Image::isReady() const {
    if (!fromFile_) return true;
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    if (decoding_) return false;
    return decodeFailed_ || (pixels_ && !ImageDecoding::needsFinerLocked(*this));
}

std::uint64_t Image::generation() const {
    if (!fromFile_) return generation_;
    std::lock_guard lock(cacheState().mutex);
    return generation_;
}

bool Image::isCurrent(std::uint64_t generation) const {
    if (!fromFile_) return generation == generation_;
    std::lock_guard lock(cacheState().mutex);
    return generation != 0 && generation == generation_ && !decodeFailed_ &&
           !ImageDecoding::needsFinerLocked(*this);
}

int Image::pixelWidth() const {
    if (!fromFile_) return pixelWidth_;
    std::lock_guard lock(cacheState().mutex);
    return pixelWidth_;
}

int Image::pixelHeight() const {
    if (!fromFile_) return pixelHeight_;
    std::lock_guard lock(cacheState().mutex);
    return pixelHeight_;
}

void Image::letPixelsGo(std::uint64_t generation) const {
    if (!fromFile_) return;
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    if (decoding_ || !pixels_ || pixels_->generation != generation || generation != generation_)
        return;
    letGo_ = true;
    letGoScale_ = lastDecodeScale_;
    ImageDecoding::releaseLocked(*this);
}

void Image::requestDecodeScale(float scale) const {
    if (!(scale > 0.0f) || !fromFile_) return;
    std::lock_guard lock(cacheState().mutex);
    decodeScale_ = std::max(decodeScale_, std::min(scale, 1.0f));
}

// --- ImageCache ---------------------------------------------------------------------------------

void ImageCache::evictOverBudget(const Image* keep, std::size_t incomingBytes) {
    CacheState& s = cacheState();
    while (s.decodedBytes + s.reservedBytes + incomingBytes > s.budget) {
        const Image* oldest = nullptr;
        for (const Image* img : s.decoded)
            if (img != keep && (!oldest || img->lastUse_ < oldest->lastUse_)) oldest = img;
        if (!oldest) return;
        ImageDecoding::releaseLocked(*oldest);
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
        if (image->isWebp_) {
            // "x.webp" -> "x.thumb.webp"
            const std::size_t dot = file.rfind('.');
            const std::string reduced = dot == std::string::npos
                                            ? file + ".thumb"
                                            : file.substr(0, dot) + ".thumb" + file.substr(dot);
            if (assetExists(reduced)) image->reducedPath_ = reduced;
        }
        // Only the name is kept: the copy's size is checked when it is decoded.
        if (const std::string dense = denseCopyName(file); assetExists(dense))
            image->densePath_ = dense;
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

void ImageCache::prefetch(const std::string& file, float scale) {
    if (const std::shared_ptr<Image> image = load(file)) image->prefetch(scale);
}

void ImageCache::setScreenDensity(float devicePixelsPerPoint) {
    if (!(devicePixelsPerPoint > 0.0f)) return;
    std::lock_guard lock(cacheState().mutex);
    cacheState().density = devicePixelsPerPoint;
}

float ImageCache::screenDensity() const {
    std::lock_guard lock(cacheState().mutex);
    return cacheState().density;
}

std::string denseCopyName(const std::string& file) {
    const std::size_t dot = file.rfind('.');
    const std::size_t slash = file.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return file + "@2x";
    return file.substr(0, dot) + "@2x" + file.substr(dot);
}

std::string Image::sourceFile() const {
    if (!fromFile_) return name_;
    std::lock_guard lock(cacheState().mutex);
    const bool dense = !densePath_.empty() && cacheState().density > kDenseCopyDensity;
    return dense ? densePath_ : path_;
}

void ImageCache::setBudget(std::size_t bytes) {
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    s.budget = bytes;
    ImageCache::evictOverBudget(nullptr);
}

void ImageCache::letGoOfUnused() {
    CacheState& s = cacheState();
    std::vector<std::shared_ptr<Image>> leaving;
    {
        std::lock_guard lock(s.mutex);
        for (auto it = s.byName.begin(); it != s.byName.end();) {
            const Image& img = *it->second;
            // Held by the cache alone (a queued decode holds it too).
            const bool unused = it->second.use_count() == 1 && !img.decoding_;
            const bool wanted = img.prefetched_;
            img.prefetched_ = false;
            if (unused && !wanted) {
                leaving.push_back(std::move(it->second));
                it = s.byName.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Destroyed outside the lock: their destructors take it.
    leaving.clear();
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

std::size_t ImageCache::decodeCount() const {
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    return s.decodes;
}

void ImageCache::waitUntilIdle() {
    CacheState& s = cacheState();
    std::unique_lock lock(s.mutex);
    s.decodeDone.wait(lock, [&] { return s.busy == 0; });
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

void ImageCache::releaseMemory() {
    clear();
    CacheState& s = cacheState();
    std::lock_guard lock(s.mutex);
    const std::size_t budget = s.budget;
    s.budget = 0;
    ImageCache::evictOverBudget(nullptr);
    s.budget = budget;
}

}  // namespace eng

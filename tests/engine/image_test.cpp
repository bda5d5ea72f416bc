#include "engine/render/image.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <webp/encode.h>

#include <filesystem>

#include <fstream>
#include <iterator>

#include "render_fixture.h"

namespace eng::testing {
namespace {

class ImageTest : public RenderDataTest {};

struct HeaderCase {
    const char* file;
    int width, height;
};

TEST_F(ImageTest, SizeComesFromTheHeaderAndPixelsOnFirstUse) {
    for (const HeaderCase& c : {HeaderCase{"marked.webp", 40, 20}, HeaderCase{"marked.png", 40, 20},
                                HeaderCase{"gradient.webp", 400, 200}}) {
        SCOPED_TRACE(c.file);
        const std::size_t before = ImageCache::get().decodedCount();
        auto image = ImageCache::get().load(c.file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        EXPECT_EQ(ImageCache::get().decodedCount(), before);
        const std::uint64_t gen = image->generation();
        ASSERT_EQ(image->pixels()->rgba.size(), static_cast<std::size_t>(c.width * c.height * 4));
        EXPECT_NE(image->generation(), gen);
        EXPECT_EQ(ImageCache::get().decodedCount(), before + 1);
        EXPECT_EQ(ImageCache::get().load(c.file), image);  // cached by name
    }
}

TEST_F(ImageTest, PixelsAreRgbaFromTheTopRow) {
    for (const char* file : {"marked.webp", "marked.png"}) {
        SCOPED_TRACE(file);
        auto image = ImageCache::get().load(file);
        ASSERT_NE(image, nullptr);
        const auto pixels = image->pixels();
        const auto& px = pixels->rgba;
        auto at = [&](int x, int y) { return &px[static_cast<std::size_t>(y * 40 + x) * 4]; };
        EXPECT_EQ(at(0, 0)[0], 255);  // yellow mark, top-left
        EXPECT_EQ(at(0, 0)[1], 255);
        EXPECT_EQ(at(5, 10)[0], 255);  // red left quarter
        EXPECT_EQ(at(5, 10)[2], 0);
        EXPECT_EQ(at(30, 10)[2], 255);  // blue rest
        EXPECT_EQ(at(30, 10)[3], 255);
    }
}

TEST_F(ImageTest, BadFilesGiveNothingAndOneWarningEach) {
    // The two WebP headers claim a canvas 16,776,963 pixels wide; the PNG one 20,000.
    for (const char* file : {"no-such.webp", "notapicture.png", "", "../data/marked.webp",
                             "huge_canvas.webp", "huge_canvas_small.webp", "too_wide.png"}) {
        SCOPED_TRACE(file);
        const std::string err = stderrOf([&] {
            EXPECT_EQ(ImageCache::get().load(file), nullptr);
            EXPECT_EQ(ImageCache::get().load(file), nullptr);
        });
        EXPECT_EQ(lines(err), 1) << err;
    }
}

TEST_F(ImageTest, DamagedBodyKeepsTheSizeButDecodesToNothing) {
    // chunk_past_end.png: a particle texture whose data chunk claims 2,830 bytes of a 358-byte
    // file (a reader that ignores short reads waits for the rest for ever).
    for (const HeaderCase& c :
         {HeaderCase{"truncated.webp", 40, 20}, HeaderCase{"chunk_past_end.png", 64, 64}}) {
        SCOPED_TRACE(c.file);
        auto image = ImageCache::get().load(c.file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        const std::string err = stderrOf([&] {
            EXPECT_TRUE(image->pixels()->rgba.empty());
            EXPECT_TRUE(image->pixels()->rgba.empty());
        });
        EXPECT_EQ(lines(err), 1) << err;
        EXPECT_EQ(ImageCache::get().decodedBytes(), 0u);
    }
}

TEST_F(ImageTest, ScaledDecodeKeepsTheFullSizeAndGrowsWhenAskedForMore) {
    auto image = ImageCache::get().load("gradient.webp");
    ASSERT_NE(image, nullptr);
    image->requestDecodeScale(0.42f);
    ASSERT_FALSE(image->pixels()->rgba.empty());
    EXPECT_LT(image->pixelWidth(), 200);
    EXPECT_GE(image->pixelWidth(), 168);
    EXPECT_EQ(image->pixels()->rgba.size(),
              static_cast<std::size_t>(image->pixelWidth() * image->pixelHeight() * 4));
    EXPECT_EQ(image->width(), 400);
    EXPECT_EQ(image->height(), 200);
    const std::size_t small = ImageCache::get().decodedBytes();
    EXPECT_LT(small, 400u * 200u * 4u / 4u);

    // Another drawer shows it at full size: the pixels are decoded again, in full.
    const std::uint64_t gen = image->generation();
    image->requestDecodeScale(1.0f);
    image->pixels();
    EXPECT_EQ(image->pixelWidth(), 400);
    EXPECT_NE(image->generation(), gen);
    EXPECT_EQ(ImageCache::get().decodedBytes(), 400u * 200u * 4u);
}

TEST_F(ImageTest, BudgetEvictsTheLeastRecentlyDrawnPixels) {
    auto a = ImageCache::get().load("marked.webp");    // 3,200 bytes decoded
    auto b = ImageCache::get().load("marked.png");     // 3,200
    auto c = ImageCache::get().load("gradient.webp");  // 320,000
    ASSERT_TRUE(a && b && c);
    ImageCache::get().setBudget(325'000);
    a->pixels();
    b->pixels();
    a->pixels();  // b is now the least recently used
    EXPECT_EQ(ImageCache::get().decodedBytes(), 6'400u);
    c->pixels();
    EXPECT_EQ(ImageCache::get().decodedBytes(), 323'200u);  // b went, a stayed
    EXPECT_EQ(ImageCache::get().decodedCount(), 2u);
    // Room is made before decoding, so the pixels held never passed the budget.
    EXPECT_LE(ImageCache::get().peakDecodedBytes(), 325'000u);
    // b comes back on its next use, under the budget.
    EXPECT_FALSE(b->pixels()->rgba.empty());
    EXPECT_LE(ImageCache::get().decodedBytes(), 325'000u);

    // A picture larger than the whole budget is refused before its pixels are allocated, with
    // one warning, and the pictures that fit stay decoded.
    ImageCache::get().setBudget(10'000);
    a->pixels();
    b->pixels();
    const std::string err = stderrOf([&] {
        EXPECT_TRUE(c->pixels()->rgba.empty());
        EXPECT_TRUE(c->pixels()->rgba.empty());
    });
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("budget"), std::string::npos) << err;
    EXPECT_EQ(ImageCache::get().decodedCount(), 2u);
    EXPECT_EQ(ImageCache::get().decodedBytes(), 6'400u);
}

TEST_F(ImageTest, PrefetchDecodesOnWorkerThreadsAndThePixelsThenComeAtOnce) {
    auto image = ImageCache::get().load("gradient.webp");
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isReady());
    const std::size_t before = ImageCache::get().decodeCount();
    ImageCache::get().prefetch("gradient.webp");
    image->prefetch();  // already on its way: not queued twice
    ImageCache::get().waitUntilIdle();
    EXPECT_TRUE(image->isReady());
    EXPECT_EQ(ImageCache::get().decodeCount(), before + 1);
    EXPECT_EQ(image->pixels()->rgba.size(), 400u * 200u * 4u);
    EXPECT_EQ(ImageCache::get().decodeCount(), before + 1);
    // Asking for more detail than was decoded makes it not ready again.
    image->requestDecodeScale(0.5f);
    EXPECT_TRUE(image->isReady());

    // A missing picture warns as load does; a damaged one ends ready, with nothing.
    const std::string err = stderrOf([] {
        ImageCache::get().prefetch("nothing-here.webp");
        ImageCache::get().prefetch("truncated.webp");
        ImageCache::get().waitUntilIdle();
    });
    EXPECT_EQ(lines(err), 2) << err;
    auto damaged = ImageCache::get().load("truncated.webp");
    ASSERT_NE(damaged, nullptr);
    EXPECT_TRUE(damaged->isReady());
    EXPECT_TRUE(damaged->pixels()->rgba.empty());
}

// Pixels handed out stay whole when the cache lets the picture go (a worker may be decoding
// another picture into the budget meanwhile).
TEST_F(ImageTest, HeldPixelsOutliveTheirEviction) {
    auto a = ImageCache::get().load("gradient.webp");
    auto b = ImageCache::get().load("marked.webp");
    ASSERT_TRUE(a && b);
    const auto held = a->pixels();
    ImageCache::get().setBudget(4000);
    b->pixels();  // evicts a
    EXPECT_EQ(ImageCache::get().decodedCount(), 1u);
    EXPECT_EQ(held->rgba.size(), 400u * 200u * 4u);
    // A texture made from them still shows the picture; its pixels would need a decode.
    EXPECT_TRUE(a->isCurrent(held->generation));
    EXPECT_FALSE(a->isReady());
}

// "x.webp" beside "x.thumb.webp": a reduced decode the copy still covers reads the copy.
TEST_F(ImageTest, AReducedDecodeReadsTheReducedCopyWhenItIsLargeEnough) {
    char pattern[] = "/tmp/velmora-thumbs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const auto copy = [&](const char* from, const char* to) {
        std::filesystem::copy_file(kRenderData + "/" + from, dir + "/" + to);
    };
    copy("gradient.webp", "pic.webp");      // 400 x 200, dark at the left
    copy("marked.webp", "pic.thumb.webp");  // 40 x 20, a yellow mark top-left
    copy("gradient.webp", "bad.webp");
    copy("truncated.webp", "bad.thumb.webp");  // damaged: the full picture is read instead
    setAssetSearchPaths({dir});
    struct Case {
        const char* file;
        float scale;
        int width;
        bool fromCopy;
        int warnings;
    };
    for (const Case& c :
         {Case{"pic.webp", 0.05f, 21, true, 0},  // scaled down from the copy
          Case{"pic.webp", 0.09f, 40, true, 0},  // the copy whole: only a little larger
          Case{"pic.webp", 0.5f, 210, false, 0}, Case{"bad.webp", 0.09f, 38, false, 1}}) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.scale));
        ImageCache::get().clear();
        auto image = ImageCache::get().load(c.file);
        ASSERT_NE(image, nullptr);
        image->requestDecodeScale(c.scale);
        std::shared_ptr<const Image::Pixels> px;
        const std::string err = stderrOf([&] { px = image->pixels(); });
        EXPECT_EQ(lines(err), c.warnings) << err;
        EXPECT_EQ(px->width, c.width);
        EXPECT_EQ(image->width(), 400);
        ASSERT_FALSE(px->rgba.empty());
        const bool yellow = px->rgba[0] > 200 && px->rgba[1] > 200 && px->rgba[2] < 80;
        EXPECT_EQ(yellow, c.fromCopy);
    }
    ImageCache::get().clear();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// "x.webp" beside "x@2x.webp": on a dense screen a drawer at full detail gets the copy's pixels,
// the picture keeps the size it is drawn at, and a broken copy costs only the sharpness.
TEST_F(ImageTest, DenseScreensDecodeTheTwiceSizeCopy) {
    char pattern[] = "/tmp/velmora-dense-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const auto copy = [&](const char* from, const char* to) {
        std::filesystem::copy_file(kRenderData + "/" + from, dir + "/" + to);
    };
    {  // 80 x 40, all green: twice marked.webp (40 x 20, a yellow mark top-left)
        std::vector<std::uint8_t> green(80 * 40 * 4);
        for (std::size_t i = 0; i < green.size(); i += 4) {
            green[i + 1] = 200;
            green[i + 3] = 255;
        }
        std::uint8_t* out = nullptr;
        const std::size_t n = WebPEncodeLosslessRGBA(green.data(), 80, 40, 80 * 4, &out);
        ASSERT_GT(n, 0u);
        std::ofstream(dir + "/pic@2x.webp", std::ios::binary)
            .write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(n));
        WebPFree(out);
    }
    copy("marked.webp", "pic.webp");
    copy("marked.webp", "odd.webp");
    copy("gradient.webp", "odd@2x.webp");  // 400 x 200: not twice the picture
    copy("marked.webp", "bad.webp");
    copy("truncated.webp", "bad@2x.webp");
    copy("marked.webp", "alone.webp");
    setAssetSearchPaths({dir});
    struct Case {
        const char* file;
        float density, scale;
        int width;  // of the pixels decoded
        bool fromCopy;
        int warnings;
    };
    for (const Case& c :
         {Case{"pic.webp", 1.0f, 1.0f, 40, false, 0}, Case{"pic.webp", 1.25f, 1.0f, 40, false, 0},
          Case{"pic.webp", 1.41f, 1.0f, 80, true, 0}, Case{"pic.webp", 3.0f, 1.0f, 80, true, 0},
          Case{"pic.webp", 2.0f, 0.42f, 18, false, 0},  // shown small
          Case{"alone.webp", 2.0f, 1.0f, 40, false, 0}, Case{"odd.webp", 2.0f, 1.0f, 40, false, 1},
          Case{"bad.webp", 2.0f, 1.0f, 40, false, 1}}) {
        SCOPED_TRACE(std::string(c.file) + " at density " + std::to_string(c.density));
        ImageCache::get().clear();
        resetWarnOnce();
        ImageCache::get().setScreenDensity(c.density);
        auto image = ImageCache::get().load(c.file);
        ASSERT_NE(image, nullptr);
        image->requestDecodeScale(c.scale);
        std::shared_ptr<const Image::Pixels> px;
        const std::string err = stderrOf([&] {
            px = image->pixels();
            image->pixels();  // a broken copy is not tried again
        });
        EXPECT_EQ(lines(err), c.warnings) << err;
        EXPECT_EQ(px->width, c.width);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->width(), 40);
        EXPECT_EQ(image->height(), 20);
        EXPECT_TRUE(image->isReady());
        ASSERT_FALSE(px->rgba.empty());
        const bool green = px->rgba[0] < 80 && px->rgba[1] > 150;
        EXPECT_EQ(green, c.fromCopy);
        if (c.scale >= 1.0f && c.warnings == 0) {
            EXPECT_EQ(image->sourceFile(), c.fromCopy ? "pic@2x.webp" : c.file);
        }
    }

    // The screen turns dense after a plain decode: the next drawer gets the copy.
    ImageCache::get().clear();
    ImageCache::get().setScreenDensity(1.0f);
    auto image = ImageCache::get().load("pic.webp");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels()->width, 40);
    ImageCache::get().setScreenDensity(2.0f);
    EXPECT_FALSE(image->isReady());
    EXPECT_EQ(image->pixels()->width, 80);
    EXPECT_EQ(ImageCache::get().decodedBytes(), 80u * 40u * 4u);

    ImageCache::get().setScreenDensity(1.0f);
    ImageCache::get().clear();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(ImageTest, PixelsLetGoComeBackUnderTheSameGeneration) {
    auto image = ImageCache::get().load("gradient.webp");
    ASSERT_NE(image, nullptr);
    image->requestDecodeScale(0.5f);
    const std::uint64_t gen = image->pixels()->generation;
    const std::vector<std::uint8_t> first = image->pixels()->rgba;
    const std::size_t decodes = ImageCache::get().decodeCount();
    // Pixels of another generation are not the ones held elsewhere: nothing goes.
    image->letPixelsGo(gen + 1);
    EXPECT_TRUE(image->isReady());
    image->letPixelsGo(gen);
    EXPECT_FALSE(image->isReady());
    EXPECT_EQ(ImageCache::get().decodedBytes(), 0u);
    EXPECT_TRUE(image->isCurrent(gen)) << "a texture made from them is still the picture";
    // Asked for again at the same scale: decoded again, the same pixels, the same generation.
    EXPECT_EQ(image->pixels()->rgba, first);
    EXPECT_EQ(image->generation(), gen);
    EXPECT_EQ(ImageCache::get().decodeCount(), decodes + 1);
    // More detail than before is a new decode, and a new generation.
    image->letPixelsGo(gen);
    image->requestDecodeScale(1.0f);
    EXPECT_NE(image->pixels()->generation, gen);
    EXPECT_FALSE(image->isCurrent(gen));

    // A picture made from pixels has nothing to decode them from: it keeps them.
    auto made = std::make_shared<Image>("made", 1, 1, std::vector<std::uint8_t>{1, 2, 3, 4});
    made->letPixelsGo(made->generation());
    EXPECT_EQ(made->pixels()->rgba.size(), 4u);
}

TEST_F(ImageTest, UnusedPicturesLeaveWhenTheScreenChangesUnlessPrefetchedSince) {
    auto held = ImageCache::get().load("marked.webp");
    ASSERT_NE(held, nullptr);
    held->pixels();
    std::weak_ptr<Image> unused = ImageCache::get().load("marked.png");
    unused.lock()->pixels();
    ImageCache::get().prefetch("gradient.webp");
    ImageCache::get().waitUntilIdle();
    std::weak_ptr<Image> prefetched = ImageCache::get().load("gradient.webp");
    ImageCache::get().letGoOfUnused();
    EXPECT_TRUE(unused.expired()) << "nobody held it: it goes with its pixels";
    EXPECT_EQ(ImageCache::get().load("marked.webp"), held);
    EXPECT_TRUE(held->isReady()) << "a held picture keeps its pixels";
    ASSERT_FALSE(prefetched.expired()) << "asked for by the next screen";
    // Still unused at the next change: it goes then.
    ImageCache::get().letGoOfUnused();
    EXPECT_TRUE(prefetched.expired());
    EXPECT_EQ(ImageCache::get().decodedCount(), 1u);
}

TEST_F(ImageTest, DecodeImageFileReportsWhy) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    std::string error;
    EXPECT_TRUE(decodeImageFile(kRenderData + "/marked.png", w, h, px, &error));
    EXPECT_EQ(w, 40);
    struct Case {
        const char* file;
        const char* says;
    };
    for (const Case& c :
         {Case{"/notapicture.png", "neither"}, Case{"/truncated.webp", "damaged"},
          Case{"/missing.png", "cannot read"}, Case{"/chunk_past_end.png", "PNG"},
          Case{"/huge_canvas.webp", "16776963 x 250"},
          Case{"/huge_canvas_small.webp", "16776963 x 85"}, Case{"/too_wide.png", "20000 x 1"}}) {
        SCOPED_TRACE(c.file);
        error.clear();
        px.assign(3, 1);
        EXPECT_FALSE(decodeImageFile(kRenderData + c.file, w, h, px, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(px.empty());
    }

    // The budget holds for both formats, on the decoded size: a scaled-down WebP decode of a
    // large picture fits where the full one does not.
    struct BudgetCase {
        const char* file;
        float scale;
        std::size_t budget;
        int width;  // 0: refused
    };
    const BudgetCase budgetCases[] = {
        {"/gradient.webp", 1.0f, 100'000, 0},    // 320,000 bytes of pixels
        {"/gradient.webp", 0.5f, 100'000, 200},  // 80,000
        {"/marked.webp", 1.0f, 3'199, 0},        // 3,200
        {"/marked.webp", 1.0f, 3'200, 40},       // 3,200, just fits
        {"/marked.png", 1.0f, 3'199, 0},         // 3,200
        {"/marked.png", 1.0f, 3'200, 40},        // 3,200, just fits
    };
    for (const BudgetCase& c : budgetCases) {
        SCOPED_TRACE(::testing::Message() << c.file << " at " << c.scale << ", " << c.budget);
        std::vector<std::uint8_t> bytes;
        {
            std::ifstream in(kRenderData + c.file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        error.clear();
        w = 0;
        const bool fits =
            decodeImageBytes(bytes.data(), bytes.size(), c.scale, w, h, px, &error, c.budget);
        EXPECT_EQ(fits, c.width > 0) << error;
        if (fits) {
            EXPECT_EQ(w, c.width);
        } else {
            EXPECT_NE(error.find("budget"), std::string::npos) << error;
            EXPECT_TRUE(px.empty());
        }
    }
}

}  // namespace
}  // namespace eng::testing

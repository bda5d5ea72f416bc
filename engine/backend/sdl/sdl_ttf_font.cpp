/*
 * Measures UTF-8 text and renders it into RGBA images with SDL_ttf. Both public functions take the
 * lock of one process-wide font cache, fetch or open the font at a whole point size, and lay the
 * text out line by line. Sharing that layout step keeps a measured size equal to the size of the
 * rendered image. Failures yield a zero size or a null image, with a logged warning when a font
 * cannot be opened.
 */
#include "engine/render/font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "engine/assets/asset_paths.h"
#include "engine/base/log.h"
#include "engine/render/image.h"

namespace eng {
namespace {

// Owns the opened fonts, keyed by file and point size. The destructor closes them before TTF_Quit,
// since a font must not outlive the library; `started` is set only after TTF_Init succeeds, so the
// two calls stay paired.
struct FontCache {
    std::mutex mutex;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;  // nullptr: cannot be loaded
    bool started = false;

    ~FontCache() {
        for (auto& [key, font] : fonts)
            if (font) TTF_CloseFont(font);
        if (started) TTF_Quit();
    }
};

FontCache& fontCache() {
    static FontCache cache;
    return cache;
}

// Rounding makes nearby sizes share a cache entry: 23.6 and 24.2 both give 24, while 0.3 rounds to
// 0 and is raised to 1.
int pointSize(float size) { return std::clamp(static_cast<int>(std::lround(size)), 1, 1000); }

// The font at that size, or nullptr (warned once per file). Caller holds the cache lock.
TTF_Font* openFont(FontCache& c, const std::string& file, int size) {
    const auto key = std::make_pair(file, size);
    // A stored nullptr counts as a hit too, so a file that failed is not opened again at that
    // size.
    if (auto it = c.fonts.find(key); it != c.fonts.end()) return it->second;
    if (!c.started) {
        if (TTF_Init() != 0) {
            warnOnce(LogCategory::Assets, "ttf-init",
                     std::string("cannot start SDL_ttf: ") + TTF_GetError());
            // Nothing is cached here, so the next request tries TTF_Init again.
            return nullptr;
        }
        c.started = true;
    }
    TTF_Font* font = nullptr;
    if (SDL_RWops* stream = openAsset(file)) {
        font = TTF_OpenFontRW(stream, 1, size);  // SDL_ttf closes the stream with the font
        if (!font)
            warnOnce(LogCategory::Assets, "font:" + file,
                     "cannot load font " + file + ": " + TTF_GetError());
    } else {
        warnOnce(LogCategory::Assets, "font:" + file, "missing font " + file);
    }
    c.fonts[key] = font;
    return font;
}

// Always returns at least one line, and keeps empty ones: "a\n" gives "a" and "".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

struct Layout {
    std::vector<std::string> lines;
    std::vector<int> widths;
    int width = 0, lineSkip = 0, height = 0;
};

bool layoutText(TTF_Font* font, const std::string& text, Layout& out) {
    out.lines = splitLines(text);
    out.lineSkip = std::max(TTF_FontLineSkip(font), TTF_FontHeight(font));
    out.widths.clear();
    out.width = 0;
    for (const std::string& line : out.lines) {
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return false;
        out.widths.push_back(w);
        out.width = std::max(out.width, w);
    }
    // The last line adds only its font height: three lines with a skip of 30 and a height of 28
    // make 2 * 30 + 28 = 88.
    out.height = out.lineSkip * static_cast<int>(out.lines.size() - 1) + TTF_FontHeight(font);
    return true;
}

}  // namespace

Size measureText(const std::string& fontFile, float fontSize, const std::string& text) {
    if (text.empty()) return {};
    FontCache& c = fontCache();
    std::lock_guard lock(c.mutex);
    TTF_Font* font = openFont(c, fontFile, pointSize(fontSize));
    Layout layout;
    if (!font || !layoutText(font, text, layout)) return {};
    return {static_cast<float>(layout.width), static_cast<float>(layout.height)};
}

std::shared_ptr<Image> renderText(const std::string& fontFile, float fontSize,
                                  const std::string& text, Color3B color, int alignment) {
    if (text.empty()) return nullptr;
    FontCache& c = fontCache();
    // Held until the image is done, because the cached font is shared between callers.
    std::lock_guard lock(c.mutex);
    TTF_Font* font = openFont(c, fontFile, pointSize(fontSize));
    Layout layout;
    // Text made only of newlines has height but no width, so it ends here without an image.
    if (!font || !layoutText(font, text, layout) || layout.width <= 0 || layout.height <= 0)
        return nullptr;
    const int w = layout.width, h = layout.height;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4,
                                   0);
    const SDL_Color fg{color.r, color.g, color.b, 255};
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.lines[i].empty()) continue;
        SDL_Surface* line = TTF_RenderUTF8_Blended(font, layout.lines[i].c_str(), fg);
        if (!line) continue;
        // RGBA32 means bytes in R, G, B, A order on any endianness, so offset 3 below is alpha.
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(line, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(line);
        if (!conv) continue;
        const int lw = conv->w;
        // Other alignment values stay left. With w = 100 and lw = 60, 1 starts at 20 and 2 at 40.
        int x0 = 0;
        if (alignment == 1) x0 = (w - lw) / 2;
        if (alignment == 2) x0 = w - lw;
        const int y0 = layout.lineSkip * static_cast<int>(i);
        SDL_LockSurface(conv);
        for (int y = 0; y < conv->h && y0 + y < h; ++y) {
            // Rows are stepped by pitch, as a surface may pad them beyond lw * 4 bytes.
            const auto* src = static_cast<const std::uint8_t*>(conv->pixels) +
                              static_cast<std::size_t>(y) * static_cast<std::size_t>(conv->pitch);
            for (int x = 0; x < lw; ++x) {
                const int dx = x0 + x;
                // A line rendered wider than measured is clipped here; centring or right-aligning
                // it makes x0 negative.
                if (dx < 0 || dx >= w) continue;
                std::uint8_t* dst =
                    rgba.data() + (static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(dx)) *
                                      4;
                // Lines may overlap by a pixel; keep the stronger coverage.
                if (src[x * 4 + 3] >= dst[3]) std::memcpy(dst, src + x * 4, 4);
            }
        }
        SDL_UnlockSurface(conv);
        SDL_FreeSurface(conv);
    }
    return std::make_shared<Image>("text:" + text, w, h, std::move(rgba));
}

}  // namespace eng

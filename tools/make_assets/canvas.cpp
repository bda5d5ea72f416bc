/*
 * Draws shapes, outlined text and colour emoji onto cairo surfaces and turns finished surfaces
 * into WebP or PNG bytes. An emoji passes through two cached stages: it is rendered once at a
 * large raster and recentred on its visible ink, then reduced (and recoloured if asked) to a size
 * bucket, from which copies are drawn cheaply. Signatures are measured on emoji drawn by that same
 * path, so they compare what a picture shows. The caches are per thread, so drawing threads need
 * no lock for them, and the references they hand out belong to the calling thread. The font checks
 * answer with text that is empty when nothing is missing, and releaseFonts comes after all
 * drawing.
 */
#include "canvas.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace assets {

// Members are initialised in the order the class declares them, so surface_ has to be declared
// before cr_, which is created from it. A new ARGB32 image surface starts fully transparent.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {}

// The context holds its own reference to the surface, so the pixels are freed when the last
// reference goes, not simply when the context does.
Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

namespace {

// Cairo keeps premultiplied pixels; the encoders want straight RGBA.
std::vector<std::uint8_t> straightRgba(cairo_surface_t* surface, int& w, int& h) {
    // Pending drawing has to reach the pixel memory before that memory is read directly.
    cairo_surface_flush(surface);
    w = cairo_image_surface_get_width(surface);
    h = cairo_image_surface_get_height(surface);
    // Rows are stepped by the stride, which is in bytes and may be larger than four times the
    // width; the output rows are packed without gaps.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* o =
            out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            // ARGB32 is a native-endian 32-bit word with alpha on top, so shifts find the channels
            // whatever the byte order of the machine.
            const unsigned a = p >> 24;
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Fully clear pixels would divide by zero and opaque ones are already straight, so
            // both are copied as they are. Otherwise adding a / 2 rounds to nearest: alpha 128
            // with a stored red of 64 gives (64 * 255 + 64) / 128 = 128. The cap at 255 catches a
            // channel that is larger than its alpha.
            if (a != 0 && a != 255) {
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            o[0] = static_cast<std::uint8_t>(r);
            o[1] = static_cast<std::uint8_t>(g);
            o[2] = static_cast<std::uint8_t>(b);
            o[3] = static_cast<std::uint8_t>(a);
            o += 4;
        }
    }
    return out;
}

// Cairo hands over a PNG in several pieces, so each call appends to the vector behind `closure`.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Empty when any step fails, including a quality or method outside the range libwebp accepts,
// which WebPEncode rejects. The picture and the writer have separate memory and are released
// separately.
std::vector<unsigned char> encodeWebp(cairo_surface_t* surface, float quality, int method) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba = straightRgba(surface, w, h);
    WebPConfig config;
    if (!WebPConfigInit(&config)) return {};
    config.quality = quality;
    config.method = method;
    config.alpha_quality = 100;  // exact alpha: the gap background's window must stay fully clear
    // The alpha plane is lossless either way: choosing a filter for it made the same pixels 1 %
    // smaller at a third of the objects' encoding time.
    config.alpha_filtering = 0;
    // Colour under fully clear pixels may be changed by the encoder to save bytes; only what can
    // be seen has to survive.
    config.exact = 0;
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) return {};
    pic.width = w;
    pic.height = h;
    // Selects the picture's ARGB plane as the input that the import fills.
    pic.use_argb = 1;
    if (!WebPPictureImportRGBA(&pic, rgba.data(), w * 4)) return {};
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    const int ok = WebPEncode(&config, &pic);
    WebPPictureFree(&pic);
    std::vector<unsigned char> out;
    // The bytes belong to the writer, so they are copied out before it is cleared.
    if (ok) out.assign(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    return out;
}

// Pieces already collected are dropped when cairo reports an error, so a caller gets a whole PNG
// or an empty vector, not a cut-off one.
std::vector<unsigned char> encodePng(cairo_surface_t* surface) {
    std::vector<unsigned char> out;
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &out) != CAIRO_STATUS_SUCCESS)
        return {};
    return out;
}

void setColor(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// `t` is not clamped: 0 gives `a`, 1 gives `b`, and values outside that range go beyond the two
// colours.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Factors above 1 lighten and those below 1 darken. Each channel is clamped by itself, so strong
// lightening can shift the hue: (0.6, 0.3, 0.3) times 2 becomes (1, 0.6, 0.6).
Rgb shade(Rgb c, double f) {
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return {clamp(c.r * f), clamp(c.g * f), clamp(c.b * f)};
}

// Only adds the path; the caller fills, strokes or clips it.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Opposite corners may not overlap, so a radius of 15 on a 100 by 20 box becomes 10 and the
    // short ends are half circles.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, cairo would join the current point to the first arc with a line. The
    // straight sides need no calls of their own, as each arc is joined to the end of the one
    // before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

namespace {

// The caller owns the returned layout and must unref it. A `wrapWidth` of 0 or less leaves the
// lines unwrapped.
PangoLayout* makeLayout(cairo_t* cr, std::string_view text, std::string_view family, int weight,
                        double size, double wrapWidth) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    // Fallback families give every script its glyphs (Arabic, CJK, Cyrillic...).
    std::string families(family);
    // Pango tries the families in order, so the requested one supplies each glyph it has and the
    // others fill the holes.
    families += ",Noto Sans,Noto Naskh Arabic,Noto Sans CJK JP";
    pango_font_description_set_family(desc, families.c_str());
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
    // An absolute size is in device units and is not scaled by a screen resolution, so the same
    // size gives the same pixels on every machine's settings.
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (wrapWidth > 0) {
        pango_layout_set_width(layout, static_cast<int>(wrapWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    }
    return layout;
}

}  // namespace

// Centres the visible ink on (cx, cy), shrinking the text until it fits. A positive
// `style.wrapHeight` allows several lines and limits their total height too; otherwise only the
// width is tested.
void drawText(cairo_t* cr, std::string_view text, double cx, double cy, double maxWidth,
              const TextStyle& style) {
    double size = style.size;
    PangoLayout* layout = nullptr;
    PangoRectangle ink{}, logical{};
    for (int tries = 0; tries < 12; ++tries) {
        if (layout != nullptr) g_object_unref(layout);
        const bool wrap = style.wrapHeight > 0;
        // Room for the outline is taken off both sides before wrapping, so that outlined lines can
        // still fit `maxWidth`.
        layout = makeLayout(cr, text, style.family, style.weight, size,
                            wrap ? maxWidth - style.outlineWidth * 2 : 0);
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        const double needW = ink.width + style.outlineWidth * 2,
                     needH = ink.height + style.outlineWidth * 2;
        const bool fits = needW <= maxWidth && (!wrap || needH <= style.wrapHeight);
        // Below size 8 the search ends and the text is drawn even if it is still too wide.
        if (fits || size < 8) break;
        double f = needW > maxWidth ? maxWidth / (needW + 1) : 1.0;
        if (wrap && needH > style.wrapHeight) f = std::min(f, style.wrapHeight / (needH + 1));
        // With no outline, ink 300 wide in a space of 200 gives 200 / 301, so size 40 becomes
        // about 26.6. The upper limit makes every try shrink by at least 5 %, and the lower one
        // stops a single try from more than halving the size, which matters with wrapping, where a
        // smaller size can also need fewer lines.
        size *= std::clamp(f, 0.5, 0.95);
    }
    // The ink starts at ink.x from the layout's origin, so that offset is taken off as well: cx
    // 100, ink.x 3 and width 40 give x = 77, and the ink covers 80 to 120.
    const double x = cx - ink.x - ink.width / 2.0;
    const double y = cy - ink.y - ink.height / 2.0;
    cairo_save(cr);
    if (style.shadow) {
        cairo_move_to(cr, x + size * 0.05, y + size * 0.07);
        pango_cairo_layout_path(cr, layout);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_set_line_width(cr, style.outlineWidth * 2 + 1);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Keeping the path lets the fill use the same glyph shapes; a plain stroke would consume
        // it.
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
    }
    if (style.outlineWidth > 0) {
        cairo_move_to(cr, x, y);
        pango_cairo_layout_path(cr, layout);
        setColor(cr, style.outline);
        // A stroke lies half inside the glyph's edge. Doubling the width leaves `outlineWidth`
        // showing outside, and the text drawn afterwards covers the inner half, so the outline has
        // to come first.
        cairo_set_line_width(cr, style.outlineWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, x, y);
    setColor(cr, style.fill);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

namespace {

// Owns the large bitmaps of one thread and destroys them when the thread ends. The transparent
// comparator lets a string_view be looked up without building a string.
struct EmojiCache {
    std::map<std::string, EmojiBitmap, std::less<>> bitmaps;
    ~EmojiCache() {
        for (auto& [key, bmp] : bitmaps) cairo_surface_destroy(bmp.surface);
    }
};

// The returned surface passes to the caller, here the cache. If nothing visible was drawn, the
// surface comes back blank and the ink sizes keep their initial values.
EmojiBitmap renderEmoji(std::string_view glyphs) {
    EmojiBitmap bmp;
    bmp.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kEmojiRaster, kEmojiRaster);
    cairo_t* cr = cairo_create(bmp.surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string("Noto Color Emoji");
    pango_font_description_set_absolute_size(desc, kEmojiRaster * 0.72 * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, glyphs.data(), static_cast<int>(glyphs.size()));
    PangoRectangle ink{}, logical{};
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Colour bitmap glyphs report their ink as the whole cell; find the real ink from the pixels.
    cairo_move_to(cr, kEmojiRaster / 2.0 - logical.x - logical.width / 2.0,
                  kEmojiRaster / 2.0 - logical.y - logical.height / 2.0);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(bmp.surface);
    const int stride = cairo_image_surface_get_stride(bmp.surface);
    const unsigned char* data = cairo_image_surface_get_data(bmp.surface);
    int minX = kEmojiRaster, minY = kEmojiRaster, maxX = -1, maxY = -1;
    for (int y = 0; y < kEmojiRaster; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < kEmojiRaster; ++x) {
            // Very faint pixels do not count as ink, so a soft halo does not push the centre or
            // the measured size outward.
            if ((row[x] >> 24) > 24) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) return bmp;
    // Recentre the ink so that drawing at a point centres what is seen.
    cairo_surface_t* centred =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kEmojiRaster, kEmojiRaster);
    cairo_t* c2 = cairo_create(centred);
    // The + 1 is there because pixel maxX reaches to maxX + 1: ink in columns 10 to 29 covers 10
    // to 30, and its centre is 20.
    cairo_set_source_surface(c2, bmp.surface, kEmojiRaster / 2.0 - (minX + maxX + 1) / 2.0,
                             kEmojiRaster / 2.0 - (minY + maxY + 1) / 2.0);
    cairo_paint(c2);
    cairo_destroy(c2);
    cairo_surface_destroy(bmp.surface);
    bmp.surface = centred;
    bmp.inkW = maxX - minX + 1;
    bmp.inkH = maxY - minY + 1;
    return bmp;
}

}  // namespace

// Nothing is erased from this map and its nodes do not move, so the reference stays valid until
// the calling thread ends.
const EmojiBitmap& emoji(std::string_view glyphs) {
    thread_local EmojiCache cache;
    auto it = cache.bitmaps.find(glyphs);
    if (it == cache.bitmaps.end())
        it = cache.bitmaps.emplace(std::string(glyphs), renderEmoji(glyphs)).first;
    return it->second;
}

namespace {

// For channels in 0..1, gives the hue in degrees from 0 up to but not including 360, with
// saturation and value in 0..1. Greys have no hue and get 0, which also avoids dividing by a zero
// `d`.
void rgbToHsv(double r, double g, double b, double& h, double& s, double& v) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    v = mx;
    s = mx > 0 ? d / mx : 0;
    if (d <= 0) {
        h = 0;
    } else if (mx == r) {
        // Adding 6 before the fmod keeps the hue positive when blue exceeds green: (1, 0, 0.5)
        // gives -0.5 + 6 = 5.5, so 330 degrees.
        h = 60 * std::fmod((g - b) / d + 6, 6);
    } else if (mx == g) {
        h = 60 * ((b - r) / d + 2);
    } else {
        h = 60 * ((r - g) / d + 4);
    }
}

void hsvToRgb(double h, double s, double v, double& r, double& g, double& b) {
    // Accepts a hue that a turn has carried past 360. Then `i` picks the sector of 60 degrees and
    // `f` the place within it: 330 with full saturation and value gives i = 5, f = 0.5 and (1, 0,
    // 0.5) again.
    h = std::fmod(h + 360, 360) / 60;
    const int i = static_cast<int>(h) % 6;
    const double f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f),
                 t = v * (1 - s * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    r = rgb[i][0];
    g = rgb[i][1];
    b = rgb[i][2];
}

// The same emoji in other colours: hues turned by `hue`, and its grey parts (which a turn would
// leave as they are) coloured in with that hue.
cairo_surface_t* recoloured(const EmojiBitmap& bmp, int hue) {
    cairo_surface_t* out =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kEmojiRaster, kEmojiRaster);
    cairo_surface_flush(bmp.surface);
    // One stride serves both surfaces, as they have the same format and width.
    const int stride = cairo_image_surface_get_stride(bmp.surface);
    const unsigned char* src = cairo_image_surface_get_data(bmp.surface);
    unsigned char* dst = cairo_image_surface_get_data(out);
    for (int y = 0; y < kEmojiRaster; ++y) {
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * stride);
        auto* o = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < kEmojiRaster; ++x) {
            const unsigned a = in[x] >> 24;
            if (a == 0) {
                o[x] = 0;
                continue;
            }
            // Premultiplied: divide out, turn, multiply back.
            const double r = ((in[x] >> 16) & 0xFF) / static_cast<double>(a),
                         g = ((in[x] >> 8) & 0xFF) / static_cast<double>(a),
                         b = (in[x] & 0xFF) / static_cast<double>(a);
            double hh, ss, vv, rr, gg, bb;
            // Rounding in premultiplied pixels can leave a channel just above its alpha, hence the
            // caps at 1.
            rgbToHsv(std::min(r, 1.0), std::min(g, 1.0), std::min(b, 1.0), hh, ss, vv);
            // ss * vv is the gap between the largest and the smallest channel. White has a gap of
            // 0, and with hue 120 it becomes (0.5, 1, 0.5); near-black is lifted to a value of
            // 0.35 so that the colour can show.
            if (ss * vv < 0.15)  // a grey part: coloured in, as a turn would leave it grey
                hsvToRgb(hue, 0.5, std::max(vv, 0.35), rr, gg, bb);
            else
                hsvToRgb(hh + hue, ss, vv, rr, gg, bb);
            const auto ch = [a](double c) {
                // Scaling a clamped channel by `a` keeps it no larger than the alpha, as
                // premultiplied pixels require.
                return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * a));
            };
            o[x] = (a << 24) | (ch(rr) << 16) | (ch(gg) << 8) | ch(bb);
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

// An emoji reduced to a size bucket, cut to the pixels that are not fully clear: the square it
// was reduced into is about half clear margin, which every copy (and its tint) composited again.
// Cut pixels were clear and bilinear drawing reads clear outside the surface, so the copies look
// the same (a rounding step apart in a few edge pixels, where the sample positions round anew).
// `x`, `y`: where the cut lies in the square of `side`.
struct ScaledEmoji {
    cairo_surface_t* surface = nullptr;
    int x = 0, y = 0, side = 0;
};

// Emoji already reduced to a size bucket: a good (slow) reduction once, then cheap bilinear
// drawing at about 1:1 for every copy in every picture of this thread.
struct ScaledCache {
    // Keyed by the glyphs, with "#" and the hue added when there is one, and by the bucket size,
    // so each recolouring has its own entries. The cache owns the surfaces.
    std::map<std::pair<std::string, int>, ScaledEmoji, std::less<>> surfaces;
    ~ScaledCache() {
        for (auto& [key, s] : surfaces) cairo_surface_destroy(s.surface);
    }
};

// Takes over `square` and destroys it; the caller owns the surface in the result.
ScaledEmoji cutToInk(cairo_surface_t* square) {
    cairo_surface_flush(square);
    const int side = cairo_image_surface_get_width(square);
    const int stride = cairo_image_surface_get_stride(square);
    const unsigned char* data = cairo_image_surface_get_data(square);
    int minX = side, minY = side, maxX = -1, maxY = -1;
    for (int y = 0; y < side; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < side; ++x) {
            // Even the faintest pixel is kept here, unlike the ink measurement in renderEmoji,
            // because cutting one away would change the drawn picture.
            if (row[x] == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) {
        // Nothing to draw: one clear pixel keeps the surface valid.
        minX = minY = maxX = maxY = 0;
    }
    const int w = maxX - minX + 1, h = maxY - minY + 1;
    cairo_surface_t* cut = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    const int cutStride = cairo_image_surface_get_stride(cut);
    unsigned char* out = cairo_image_surface_get_data(cut);
    for (int y = 0; y < h; ++y) {
        // Copied row by row because the cut surface has its own, usually smaller, stride. `data`
        // points into `square`, which therefore has to outlive this loop.
        std::memcpy(out + static_cast<std::ptrdiff_t>(y) * cutStride,
                    data + static_cast<std::ptrdiff_t>(minY + y) * stride +
                        static_cast<std::ptrdiff_t>(minX) * 4,
                    static_cast<std::size_t>(w) * 4);
    }
    cairo_surface_mark_dirty(cut);
    cairo_surface_destroy(square);
    return {cut, minX, minY, side};
}

// The step between cached sizes in pixels. Sizes 47 and 49 both use the 48 bucket, so nearby sizes
// share one reduction and the final drawing corrects the small difference.
constexpr int kBucket = 4;

// The reference holds only until the next call on this thread, since that call may sweep the cache
// and destroy the surface behind it. Use it at once and do not store it.
const ScaledEmoji& scaledEmoji(std::string_view glyphs, int size, int hue) {
    thread_local ScaledCache cache;
    std::string name(glyphs);
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "#" + string.
    if (hue != 0) {
        name += '#';
        name += std::to_string(hue);
    }
    auto key = std::make_pair(std::move(name), size);
    auto it = cache.surfaces.find(key);
    if (it != cache.surfaces.end()) return it->second;
    // Levels come theme by theme, so an occasional clean sweep keeps memory small at little cost
    // (a full cache of every thing at every size would take over a gigabyte).
    if (cache.surfaces.size() >= 600) {
        for (auto& [k, scaled] : cache.surfaces) cairo_surface_destroy(scaled.surface);
        cache.surfaces.clear();
    }
    const EmojiBitmap& bmp = emoji(glyphs);
    const double scale = size / std::max(bmp.inkW, bmp.inkH);
    // Rounding up and adding 2 leaves a clear margin around the reduced raster, so smoothing at
    // its edge is not cut off.
    const int side = static_cast<int>(std::ceil(kEmojiRaster * scale)) + 2;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(s);
    cairo_translate(cr, side / 2.0, side / 2.0);
    cairo_scale(cr, scale, scale);
    cairo_surface_t* source = hue != 0 ? recoloured(bmp, hue) : bmp.surface;
    cairo_set_source_surface(cr, source, -kEmojiRaster / 2.0, -kEmojiRaster / 2.0);
    // The filter belongs to the current source pattern, so it has to be set after the source;
    // setting a new source would lose it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Only a recoloured copy is released here; the plain bitmap still belongs to the cache behind
    // emoji().
    if (source != bmp.surface) cairo_surface_destroy(source);
    return cache.surfaces.emplace(std::move(key), cutToInk(s)).first->second;
}

}  // namespace

void drawEmoji(cairo_t* cr, std::string_view glyphs, double cx, double cy, double size,
               double rotationDeg, double alpha, const EmojiLook& look) {
    const EmojiBitmap& bmp = emoji(glyphs);
    // A glyph without visible ink draws nothing, and leaving here also keeps its size from being
    // used as a divisor in scaledEmoji.
    if (bmp.inkW <= 0) return;
    // Reduced for the pixels it covers (a picture drawn at twice the resolution has twice as
    // many per point).
    double ux = 1, uy = 0;
    // The length of a transformed unit vector is the scale of the context, and hypot makes it
    // independent of any rotation.
    cairo_user_to_device_distance(cr, &ux, &uy);
    const double pixels = size * std::hypot(ux, uy);
    // Size 25 on a context scaled by 2 covers 50 pixels: 12.5 rounds to 13, so the bucket is 52.
    // The lower limit keeps tiny sizes from rounding to a bucket of 0.
    const int bucket = std::max(kBucket, static_cast<int>(std::lround(pixels / kBucket)) * kBucket);
    const ScaledEmoji& s = scaledEmoji(glyphs, bucket, look.hue);
    // Puts the centre of the uncut square on the origin, which is where the ink was centred: with
    // side 40 and a cut starting at 6, x is -14.
    const double x = s.x - s.side / 2.0, y = s.y - s.side / 2.0;
    // Relative to the requested size, not to the pixel count, because the context applies its own
    // scale on top.
    const double scale = size / bucket;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rotationDeg * M_PI / 180.0);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, s.surface, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(cr, alpha);
    if (look.tintStrength > 0) {
        // The light laid over the thing's own pixels only.
        cairo_set_source_rgba(cr, look.tint.r, look.tint.g, look.tint.b, look.tintStrength * alpha);
        cairo_mask_surface(cr, s.surface, x, y);
    }
    cairo_restore(cr);
}

namespace {

// Draws the emoji once at 48 by 48 pixels and measures two things: how much each of 16 by 16 cells
// is covered, and how the colours are shared out over 12 hue bins and 3 grey ones. A glyph without
// ink gets the initial signature.
EmojiSignature computeSignature(std::string_view glyphs, int hue) {
    EmojiSignature sig;
    const EmojiBitmap& bmp = emoji(glyphs);
    if (bmp.inkW <= 0) return sig;
    // A small copy is enough for a glance.
    constexpr int kGrid = 16;
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
    {
        cairo_t* cr = cairo_create(small);
        // Size 48 is itself a bucket, so the cached reduction is drawn at scale 1. The tint has
        // strength 0 and plays no part.
        drawEmoji(cr, glyphs, 24, 24, 48, 0, 1, EmojiLook{hue, {1, 1, 1}, 0});
        cairo_destroy(cr);
    }
    cairo_surface_flush(small);
    const int stride = cairo_image_surface_get_stride(small);
    const unsigned char* data = cairo_image_surface_get_data(small);
    double weight = 0, satSum = 0;
    for (int y = 0; y < 48; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < 48; ++x) {
            const unsigned a = row[x] >> 24;
            // Each cell gathers 3 by 3 pixels, each worth at most 1/9, so full cover adds up to 1.
            // Pixel x = 10, y = 7 falls in cell 2 * 16 + 3 = 35.
            sig.silhouette[static_cast<std::size_t>((y / 3) * kGrid + x / 3)] +=
                static_cast<float>(a / 255.0 / 9.0);
            // Soft edge pixels count for the silhouette above but not for the colours, where
            // dividing by a small alpha gives coarse values.
            if (a < 128) continue;
            double h, sat, v;
            rgbToHsv(((row[x] >> 16) & 0xFF) / static_cast<double>(a),
                     ((row[x] >> 8) & 0xFF) / static_cast<double>(a),
                     (row[x] & 0xFF) / static_cast<double>(a), h, sat, v);
            sat = std::min(sat, 1.0);
            const double chroma = sat * std::min(v, 1.0);
            // A hue of 95 goes to bin 3. Weakly coloured pixels are sorted by brightness instead:
            // a value of 0.5 goes to bin 13, and a value of 1 would give 3 and is held to the last
            // bin, 14.
            if (chroma > 0.15) {
                sig.colour[static_cast<std::size_t>(static_cast<int>(h / 30) % 12)] += 1;
            } else {
                sig.colour[12 + std::min(2, static_cast<int>(std::min(v, 1.0) * 3))] += 1;
            }
            satSum += sat;
            weight += 1;
        }
    }
    cairo_surface_destroy(small);
    // Turns counts into shares that add up to 1, so emoji with different numbers of solid pixels
    // can be compared. Without a solid pixel the colours stay as they were and nothing is divided
    // by zero.
    if (weight > 0) {
        for (double& c : sig.colour) c /= weight;
        sig.saturation = satSum / weight;
    }
    return sig;
}

}  // namespace

// Entries are not removed, so the reference lasts as long as the calling thread.
const EmojiSignature& emojiSignature(std::string_view glyphs, int hue) {
    // Small, and asked for again and again by every level of a theme.
    thread_local std::map<std::pair<std::string, int>, EmojiSignature, std::less<>> cache;
    auto key = std::make_pair(std::string(glyphs), hue);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(std::move(key), computeSignature(glyphs, hue)).first;
    return it->second;
}

// Adds up the share both have in each bin: 1 for the same colours, 0 for none in common. Shares of
// 0.6 and 0.4 against 0.5 and 0.5 in the same two bins give 0.9.
double colourLikeness(const EmojiSignature& a, const EmojiSignature& b) {
    double common = 0;
    for (std::size_t i = 0; i < a.colour.size(); ++i) common += std::min(a.colour[i], b.colour[i]);
    return common;
}

// Shared cover divided by combined cover, from 0 for shapes that do not meet to 1 for equal ones.
// Two empty silhouettes count as 0, not as alike.
double silhouetteLikeness(const EmojiSignature& a, const EmojiSignature& b) {
    double both = 0, either = 0;
    for (std::size_t i = 0; i < a.silhouette.size(); ++i) {
        both += std::min(a.silhouette[i], b.silhouette[i]);
        either += std::max(a.silhouette[i], b.silhouette[i]);
    }
    return either > 0 ? both / either : 0;
}

// Returns the glyphs that pango has no font for, separated by spaces. Pango may fall back to
// another font, so this does not show that the emoji font is installed; checkFonts tests that.
std::string missingEmoji(const std::vector<std::string_view>& glyphs) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(surface);
    std::string missing;
    for (std::string_view g : glyphs) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* desc = pango_font_description_from_string("Noto Color Emoji 40px");
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        pango_layout_set_text(layout, g.data(), static_cast<int>(g.size()));
        if (pango_layout_get_unknown_glyphs_count(layout) > 0) {
            if (!missing.empty()) missing += " ";
            missing += g;
        }
        g_object_unref(layout);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return missing;
}

// Empty when every family is installed, otherwise a message that names the missing ones.
std::string checkFonts() {
    static const char* const kFamilies[] = {"Comic Neue", "Noto Color Emoji", "Noto Sans",
                                            "Noto Naskh Arabic", "Noto Sans CJK JP"};
    std::string missing;
    if (!FcInit()) return "fontconfig could not start";
    for (const char* family : kFamilies) {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        FcChar8* got = nullptr;
        // Fontconfig answers with the nearest font it has even when the family is absent, so a
        // match alone proves nothing and the name has to be compared. `got` points into `match`,
        // so this comes before `match` is destroyed.
        bool ok = match != nullptr &&
                  FcPatternGetString(match, FC_FAMILY, 0, &got) == FcResultMatch &&
                  std::string_view(reinterpret_cast<const char*>(got)) == family;
        if (!ok) {
            if (!missing.empty()) missing += ", ";
            missing += family;
        }
        if (match != nullptr) FcPatternDestroy(match);
        FcPatternDestroy(pat);
    }
    return missing.empty() ? std::string() : "missing font(s): " + missing;
}

// Cairo allows its reset only when no cairo objects are in use. Threads that drew emoji keep
// surfaces in their caches until they end, so they must have finished before this runs.
void releaseFonts() {
    // The calling thread's font map holds pango's fontsets and fontconfig's patterns; cairo keeps
    // its font faces; fontconfig its configuration and caches.
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
    // Last, because the pango and cairo data released above refer to fontconfig's patterns.
    FcFini();
}

}  // namespace assets

#include "engine/render/pixel_cover.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace eng {
namespace {

// Whether every pixel is the same, and which.
bool oneColour(const std::vector<std::uint8_t>& rgba, Color4B& colour) {
    if (rgba.size() < 4) return false;
    for (std::size_t i = 4; i < rgba.size(); i += 4)
        if (std::memcmp(rgba.data() + i, rgba.data(), 4) != 0) return false;
    colour = {rgba[0], rgba[1], rgba[2], rgba[3]};
    return true;
}

bool allOpaque(const std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

// Runs of rows that are wholly see-through or wholly opaque, worth drawing apart: nothing for
// the first, no blending for the second. A row next to a run of another kind counts as mixed,
// since linear filtering there reads its neighbour. Empty when the picture has no see-through
// run of at least 16 rows (drawing it whole is then as good).
std::vector<RowBand> rowBands(const std::vector<std::uint8_t>& rgba, int w, int h) {
    using Kind = RowBand::Kind;
    struct Row {
        Kind kind;
        int c0, c1;  // columns that are not see-through
        int o0, o1;  // one run of opaque columns, the row's widest, or none
    };
    std::vector<Row> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = rgba.data() + static_cast<std::size_t>(y) * w * 4 + 3;
        Row r{Kind::Mixed, w, 0, 0, 0};
        int run = -1;
        for (int x = 0; x <= w; ++x) {
            const std::uint8_t a = x < w ? p[x * 4] : 0;
            if (a != 0) r.c0 = std::min(r.c0, x), r.c1 = x + 1;
            if (a == 255 && run < 0) run = x;
            if (a != 255 && run >= 0) {
                if (x - run > r.o1 - r.o0) r.o0 = run, r.o1 = x;
                run = -1;
            }
        }
        r.kind = r.c1 == 0 ? Kind::Clear : (r.o0 == 0 && r.o1 == w) ? Kind::Opaque : Kind::Mixed;
        rows[static_cast<std::size_t>(y)] = r;
    }
    // A row next to a run of another kind counts as mixed, since linear filtering there reads
    // its neighbour; so does a column next to another kind.
    std::vector<Kind> safe(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const Kind k = rows[static_cast<std::size_t>(y)].kind;
        const bool edge = (y > 0 && rows[static_cast<std::size_t>(y - 1)].kind != k) ||
                          (y + 1 < h && rows[static_cast<std::size_t>(y + 1)].kind != k);
        safe[static_cast<std::size_t>(y)] = edge ? Kind::Mixed : k;
    }
    std::vector<RowBand> bands;
    bool worth = false;
    for (int y = 0; y < h;) {
        const Kind k = safe[static_cast<std::size_t>(y)];
        const Row& first = rows[static_cast<std::size_t>(y)];
        int end = y, c0 = w, c1 = 0, o0 = 0, o1 = w;
        // Mixed rows go together while their opaque middles stay about the same.
        while (end < h && safe[static_cast<std::size_t>(end)] == k) {
            const Row& r = rows[static_cast<std::size_t>(end)];
            if (k == Kind::Mixed && end > y &&
                (std::abs(r.o0 - first.o0) > 4 || std::abs(r.o1 - first.o1) > 4))
                break;
            c0 = std::min(c0, r.c0);
            c1 = std::max(c1, r.c1);
            o0 = std::max(o0, r.o0);
            o1 = std::min(o1, r.o1);
            ++end;
        }
        if (k != Kind::Mixed) {
            worth = worth || (k == Kind::Clear && end - y >= 16);
            bands.push_back({y, end, k});
            y = end;
            continue;
        }
        // A mixed run: its see-through sides left out (neighbouring rows are read too), and its
        // opaque middle, where there is one, apart. The run's first and last rows read the rows
        // beside it, so they keep the middle only if those rows have it too, the column read
        // on either side of it included.
        const auto holds = [&](int n) {
            return n < 0 || n >= h ||
                   (rows[static_cast<std::size_t>(n)].o0 <= o0 &&
                    rows[static_cast<std::size_t>(n)].o1 >= o1);
        };
        for (int n : {y - 1, end}) {
            if (n < 0 || n >= h) continue;
            c0 = std::min(c0, rows[static_cast<std::size_t>(n)].c0);
            c1 = std::max(c1, rows[static_cast<std::size_t>(n)].c1);
        }
        RowBand mixed{y, end, k};
        mixed.col0 = std::max(0, c0 - 1);
        mixed.col1 = std::min(w, c1 + 1);
        if (mixed.col0 == 0 && mixed.col1 == w) mixed.col1 = 0;
        const int top = holds(y - 1) ? y : y + 1, bottom = holds(end) ? end : end - 1;
        if (o1 - o0 - 2 >= 16 && o1 - o0 - 2 >= w / 4 && bottom - top >= 1) {
            RowBand middle = mixed;
            middle.row0 = top;
            middle.row1 = bottom;
            middle.in0 = o0 + 1;
            middle.in1 = o1 - 1;
            if (top > y) bands.push_back({y, top, k, mixed.col0, mixed.col1});
            bands.push_back(middle);
            if (bottom < end) bands.push_back({bottom, end, k, mixed.col0, mixed.col1});
            worth = worth || bottom - top >= 16;
        } else {
            bands.push_back(mixed);
        }
        y = end;
    }
    if (!worth) bands.clear();
    return bands;
}

}  // namespace

PixelCover coverOf(const std::vector<std::uint8_t>& rgba, int width, int height) {
    PixelCover cover;
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return cover;
    cover.opaque = allOpaque(rgba);
    cover.flat = oneColour(rgba, cover.flatColor);
    cover.bands = rowBands(rgba, width, height);
    return cover;
}

}  // namespace eng

#include "layout_gen.h"

#include <cstdio>
#include <set>
#include <utility>

#include "rng.h"
#include "themes.h"

namespace assets {
namespace {

// The records the game fixes for these levels; every other record is ours to choose.
constexpr Record kMarket1 = {{{-294, 339},
                              {-316, 187},
                              {-318, -229},
                              {167, 62},
                              {-161, 32},
                              {329, -110},
                              {-1, 317},
                              {113, -160},
                              {-120, -257},
                              {-20, -68}}};
constexpr Record kMarket2 = {{{18, 17},
                              {-245, 301},
                              {322, 337},
                              {-195, 17},
                              {-329, -78},
                              {139, -307},
                              {328, -83},
                              {-315, 174},
                              {-232, -231},
                              {162, 131}}};
constexpr Record kSteampunk1 = {{{-253, -359},
                                 {71, -144},
                                 {-57, 59},
                                 {-341, -99},
                                 {242, 240},
                                 {-287, 317},
                                 {-204, -94},
                                 {-124, -313},
                                 {126, 68},
                                 {200, -266}}};
constexpr Record kSteampunk30 = {{{-310, 159},
                                  {299, 166},
                                  {320, -41},
                                  {-326, -285},
                                  {53, -293},
                                  {-175, -1},
                                  {71, 100},
                                  {-159, -285},
                                  {7, -145},
                                  {212, -254}}};
constexpr Record kDaily1 = {{{-27, -234},
                             {221, 275},
                             {16, -4},
                             {-328, 90},
                             {-337, 346},
                             {258, 147},
                             {315, -308},
                             {-180, -141},
                             {-40, 336},
                             {311, -39}}};
constexpr Record kDaily90 = {{{-295, 27},
                              {38, -350},
                              {158, 165},
                              {-324, 348},
                              {-329, -327},
                              {57, -137},
                              {71, 335},
                              {-113, 141},
                              {-120, -75},
                              {277, -48}}};

struct Bounds {
    int minDx, maxDx, minDy, maxDy;
};
constexpr Bounds kRegularBounds{-361, 358, -372, 375};
constexpr Bounds kDailyBounds{-347, 345, -356, 363};

int spacing(Offset a, Offset b) {
    const int x = a.dx > b.dx ? a.dx - b.dx : b.dx - a.dx;
    const int y = a.dy > b.dy ? a.dy - b.dy : b.dy - a.dy;
    return x > y ? x : y;
}

bool operator<(const Record& a, const Record& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].dx != b[i].dx) return a[i].dx < b[i].dx;
        if (a[i].dy != b[i].dy) return a[i].dy < b[i].dy;
    }
    return false;
}

struct RecordLess {
    bool operator()(const Record& a, const Record& b) const { return a < b; }
};

// Ten well-spread points; `first`, when given, pins object 1 (used to reach the table's edges).
Record randomRecord(Rng& rng, const Bounds& b, const Offset* first) {
    for (;;) {
        Record r{};
        int placed = 0;
        if (first != nullptr) r[placed++] = *first;
        int attempts = 0;
        while (placed < 10 && attempts < 4000) {
            ++attempts;
            const Offset c{rng.range(b.minDx, b.maxDx), rng.range(b.minDy, b.maxDy)};
            bool ok = true;
            for (int i = 0; i < placed && ok; ++i)
                ok = spacing(c, r[static_cast<std::size_t>(i)]) >= kObjectSpacing;
            if (ok) r[static_cast<std::size_t>(placed++)] = c;
        }
        if (placed == 10) return r;
    }
}

// Pins for the first generated records so the table spans its whole stated range.
std::vector<Offset> edgePins(Rng& rng, const Bounds& b) {
    return {{b.minDx, rng.range(b.minDy / 2, b.maxDy / 2)},
            {b.maxDx, rng.range(b.minDy / 2, b.maxDy / 2)},
            {rng.range(b.minDx / 2, b.maxDx / 2), b.minDy},
            {rng.range(b.minDx / 2, b.maxDx / 2), b.maxDy}};
}

}  // namespace

Layout generateLayout(std::uint64_t seed) {
    Layout layout{};
    std::set<Record, RecordLess> seen{kMarket1,     kMarket2, kSteampunk1,
                                      kSteampunk30, kDaily1,  kDaily90};
    Rng rng = Rng::forKey(seed, 0x4C41594F5554ull);  // "LAYOUT"

    auto fill = [&](Record& out, const Bounds& b, std::vector<Offset>& pins) {
        for (;;) {
            Offset pin{};
            const bool pinned = !pins.empty();
            if (pinned) pin = pins.back();
            Record r = randomRecord(rng, b, pinned ? &pin : nullptr);
            if (seen.insert(r).second) {
                if (pinned) pins.pop_back();
                out = r;
                return;
            }
        }
    };

    std::vector<Offset> regularPins = edgePins(rng, kRegularBounds);
    for (int t = 0; t < kThemeCount; ++t) {
        for (int l = 1; l <= kLevelsPerTheme; ++l) {
            Record& rec =
                layout.regular[static_cast<std::size_t>(t)][static_cast<std::size_t>(l - 1)];
            const std::string_view key = themes()[static_cast<std::size_t>(t)].key;
            if (key == "Market_" && l == 1)
                rec = kMarket1;
            else if (key == "Market_" && l == 2)
                rec = kMarket2;
            else if (key == "SteampunkCity_" && l == 1)
                rec = kSteampunk1;
            else if (key == "SteampunkCity_" && l == 30)
                rec = kSteampunk30;
            else
                fill(rec, kRegularBounds, regularPins);
        }
    }
    std::vector<Offset> dailyPins = edgePins(rng, kDailyBounds);
    for (int l = 1; l <= kDailyLevels; ++l) {
        Record& rec = layout.daily[static_cast<std::size_t>(l - 1)];
        if (l == 1)
            rec = kDaily1;
        else if (l == 90)
            rec = kDaily90;
        else
            fill(rec, kDailyBounds, dailyPins);
    }
    return layout;
}

namespace {

void appendRecord(std::string& out, const Record& r, const char* indent, const char* comment) {
    out += indent;
    out += "{{";
    char buf[48];
    for (std::size_t i = 0; i < r.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s{%d.0f, %d.0f}", i == 0 ? "" : ", ", r[i].dx, r[i].dy);
        out += buf;
    }
    out += "}},  // ";
    out += comment;
    out += "\n";
}

}  // namespace

std::string layoutSource(const Layout& layout) {
    std::string out;
    out +=
        "// Generated by tools/make-assets (make-assets --layout-source FILE); do not edit by "
        "hand.\n"
        "// Object k of a level is drawn with its centre (dx, dy) design points from the centre "
        "of\n"
        "// the level picture; the pictures of the pack are drawn around these same positions.\n"
        "#include \"game/play/level_layout_tables.h\"\n"
        "\n"
        "// One record a line, so a level's objects read at a glance.\n"
        "// clang-format off\n"
        "const std::array<std::array<LayoutRecord, kLayoutLevelsPerTheme>, kLayoutThemeCount>\n"
        "    kRegularLayoutRecords = {{\n";
    char comment[64];
    for (int t = 0; t < kThemeCount; ++t) {
        out += "    // ";
        out += themes()[static_cast<std::size_t>(t)].key;
        out += "\n    {{\n";
        for (int l = 1; l <= kLevelsPerTheme; ++l) {
            std::snprintf(comment, sizeof comment, "level %d", l);
            appendRecord(
                out, layout.regular[static_cast<std::size_t>(t)][static_cast<std::size_t>(l - 1)],
                "        ", comment);
        }
        out += "    }},\n";
    }
    out +=
        "}};\n"
        "\n"
        "const std::array<LayoutRecord, kLayoutDailyLevels> kDailyLayoutRecords = {{\n";
    for (int l = 1; l <= kDailyLevels; ++l) {
        std::snprintf(comment, sizeof comment, "level %d", l);
        appendRecord(out, layout.daily[static_cast<std::size_t>(l - 1)], "    ", comment);
    }
    out += "}};\n// clang-format on\n";
    return out;
}

}  // namespace assets

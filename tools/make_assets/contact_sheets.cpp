// Contact sheets: a few levels with their objects placed from the table (outlined, to check the
// hiding and the spacing), and every screen picture on a checkerboard (to see transparency).

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "audio.h"
#include "level_art.h"
#include "pack.h"
#include "screen_art.h"

namespace assets {
namespace {

// Encodes first, then opens the file with truncation whatever the outcome, so a failed encode
// still replaces an earlier picture with an empty file. The result is true only when there were
// bytes to write and the stream reports no error; a path that could not be opened also ends as
// false, because the write then fails.
bool savePng(const std::string& path, cairo_surface_t* s) {
    const auto bytes = encodePng(s);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && static_cast<bool>(out);
}

// Fills the area with 12 pixel squares, cut short at the right and bottom edges so nothing spills
// past w and h. The shade follows the parity of column plus row: the square at (12, 0) has sum 1
// and is dark, the one at (12, 12) has sum 2 and is light. The context's source colour is left
// changed.
void checkerboard(cairo_t* cr, double x, double y, double w, double h) {
    for (double yy = 0; yy < h; yy += 12) {
        for (double xx = 0; xx < w; xx += 12) {
            const bool odd = (static_cast<int>(xx / 12) + static_cast<int>(yy / 12)) % 2 != 0;
            cairo_set_source_rgb(cr, odd ? 0.75 : 0.95, odd ? 0.75 : 0.95, odd ? 0.75 : 0.95);
            cairo_rectangle(cr, x + xx, y + yy, std::min(12.0, w - xx), std::min(12.0, h - yy));
            cairo_fill(cr);
        }
    }
}

// One level as the play scene shows it at zoom 1; `outline` marks the objects' boxes.
void paintPlacedLevel(cairo_t* cr, const LevelPlan& plan, bool outline) {
    // Everything here is drawn in level pixels through the caller's transform, so the caller
    // decides scale and position by setting up `cr` beforehand. The source and line width are not
    // restored, which is why callers wrap the call in save and restore when they go on drawing.
    Canvas picture(kLevelPictureWidth, kLevelPictureHeight);
    paintLevelPicture(picture, plan);
    cairo_set_source_surface(cr, picture.surface(), 0, 0);
    cairo_paint(cr);
    // The count of ten is fixed here, in the play mock's slots and in the average of the hiding
    // sheet. Objects are painted in index order, so a later one covers an earlier one, along with
    // its outline, where they overlap.
    for (std::size_t k = 0; k < 10; ++k) {
        Canvas object(plan.objects[k].side, plan.objects[k].side);
        paintObjectPicture(object, plan, k);
        // The record holds the object's centre as an offset from the picture's centre, with dy
        // pointing up, while cairo wants the top left corner with y down. With side 80, dx 100 and
        // dy 50, the corner lies 60 right of the centre and 90 above it.
        const double x = kLevelPictureWidth / 2.0 + plan.record[k].dx - plan.objects[k].side / 2.0;
        const double y = kLevelPictureHeight / 2.0 - plan.record[k].dy - plan.objects[k].side / 2.0;
        cairo_set_source_surface(cr, object.surface(), x, y);
        cairo_paint(cr);
        if (outline) {
            cairo_rectangle(cr, x, y, plan.objects[k].side, plan.objects[k].side);
            cairo_set_source_rgba(cr, 1, 0, 0, 0.8);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            char num[8];
            std::snprintf(num, sizeof num, "%d", static_cast<int>(k + 1));
            TextStyle t;
            t.size = 18;
            t.outlineWidth = 2;
            drawText(cr, num, x + 10, y + 10, 40, t);
        }
    }
}

// Draws a screen picture from the list with its centre at design point (x, y) (y up) of a mock
// window `h` points high.
void place(cairo_t* cr, double h, const std::string& name, double x, double y, double sx = 1,
           double sy = 1, double ax = 0.5, double ay = 0.5) {
    // A name that is not in the list draws nothing and reports nothing, so a misspelt name shows
    // up only as a gap in the mock. The picture is painted afresh on every call, and the search
    // stops at the first match.
    for (const ScreenPicture& p : screenPictures()) {
        if (p.name != name) continue;
        Canvas pic(p.width, p.height);
        p.paint(pic);
        cairo_save(cr);
        cairo_translate(cr, x, h - y);
        cairo_scale(cr, sx, sy);
        // The anchor is a fraction of the picture measured from its left and bottom edges: ay 0
        // puts the bottom edge on the point, 1 puts the top edge there, and 0.5 centres it. The
        // offset comes after the scaling, so the anchor stays on the point at any scale, and a
        // negative sy flips the picture about it.
        cairo_set_source_surface(cr, pic.surface(), -p.width * ax, -p.height * (1 - ay));
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
}

// Takes y upward like place(), so both can share the same design coordinates. The requested size
// is reduced to three quarters for pango: 40 becomes a 30 pixel font. Text wider than 400 is
// shrunk by drawText.
void label(cairo_t* cr, double h, const char* text, double x, double y, double size) {
    TextStyle t;
    t.family = "DejaVu Sans";
    t.size = size * 0.75;
    t.fill = {0, 0, 1};
    t.outlineWidth = 0;
    t.shadow = false;
    drawText(cr, text, x, h - y, 400, t);
}

// The play scene at zoom 1 on a window of height h, with the counters' labels drawn as the game
// draws them.
void playMock(Canvas& c, const Layout& layout, int theme, int level) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    const LevelPlan plan = planLevel(layout, theme, level);
    // Centres the level picture on the window; parts of it that are larger than the window fall
    // outside the canvas. The save and restore pair matters because place() below expects
    // untranslated window coordinates.
    cairo_save(cr);
    cairo_translate(cr, w / 2 - kLevelPictureWidth / 2.0, h / 2 - kLevelPictureHeight / 2.0);
    paintPlacedLevel(cr, plan, false);
    cairo_restore(cr);
    // Painting order is stacking order: this picture goes over the level, the panels go over it,
    // and the object icons come last so the panels cannot hide them.
    place(cr, h, "Glimmet_VIEW_SCREEN__GAP_Bg.webp", w / 2, h / 2);
    place(cr, h, "Velmora_panel.webp", w / 2, h / 2 + 443);
    // The lower strip is the same panel flipped upside down by the negative vertical scale.
    place(cr, h, "Velmora_panel.webp", w / 2, h / 2 - 443, 1, -1);
    for (std::size_t k = 0; k < 10; ++k) {
        // Slot offsets are measured from the window's centre with y up: the first five form the
        // top row, the last five the bottom row. In a window 1366 high, the first slot's 487 puts
        // its centre at 683 - 487 = 196 pixels from the top.
        static const double slots[10][2] = {{-304, 487}, {-153, 491},  {0, 488},     {151, 492},
                                            {305, 484},  {-304, -487}, {-153, -491}, {0, -488},
                                            {151, -492}, {305, -484}};
        Canvas icon(plan.objects[k].side, plan.objects[k].side);
        paintObjectPicture(icon, plan, k);
        cairo_save(cr);
        cairo_translate(cr, w / 2 + slots[k][0], h - (h / 2 + slots[k][1]));
        cairo_scale(cr, 0.7, 0.7);
        // Shifting by half the side in unscaled units makes the 0.7 scale shrink the icon about
        // its slot's centre instead of its corner.
        cairo_set_source_surface(cr, icon.surface(), -plan.objects[k].side / 2.0,
                                 -plan.objects[k].side / 2.0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    place(cr, h, "WrongSpotBG.webp", w / 2 + 249, h / 2 - 623);
    label(cr, h, "5 ", w / 2 + 299, h / 2 - 623, 40);
    place(cr, h, "Setting_Pause.webp", w - 100, h / 2 + 597);
    place(cr, h, "Skip_Level.webp", w / 2 - 229, h / 2 + 597);
    place(cr, h, "Setting_HInt.webp", w / 2, h / 2 - 623);
    // The label's drop below the button's centre grows with the window: 20 at a height of 1024,
    // about 26.7 at 1366.
    label(cr, h, "3 ", w / 2, h / 2 - 623 - 20 * h / 1024, 40);
}

void menuMock(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // Stretches the background from its 768 x 1024 design size to the window, without keeping
    // proportions. At 768 x 1366 the scales are 1 and about 1.33.
    place(cr, h, "MainScreen_BG_I_Pad_Size.webp", w / 2, h / 2, w / 768, h / 1024);
    place(cr, h, "Language_title_3.webp", w / 2, h - 250);
    // Anchored by its bottom edge, so the picture stands on the window's lower border whatever its
    // height.
    place(cr, h, "MainScreen_Char.webp", w / 2, 0, 0.8, 0.8, 0.5, 0);
    place(cr, h, "Setting_Play_Button.webp", w / 2 + 10, 300 * h / 1024);
    place(cr, h, "Multi_Button.webp", w - 80, h / 2);
    place(cr, h, "DailyReward_Button.webp", w / 2, 180 * h / 1024, 0.7, 0.7);
    place(cr, h, "DailyChallenge_Button.webp", w - 140, 180 * h / 1024, 0.7, 0.7);
    const char* column[5] = {"Setting_Setting.webp", "Setting_VFX-On.webp",
                             "Setting_Sound-Off.webp", "Setting_MORE.webp", "Setting_Share.webp"};
    // Runs from the lowest button to the top one, so that an upper button covers the one below it
    // if they overlap. At a height of 1366 the first sits at about 1299 and each following one
    // about 133 lower.
    for (int i = 4; i >= 0; --i)
        place(cr, h, column[i], 100 * w / 768, 100 * h / 1024 + (h - 200) - 100 * i * h / 1024);
}

void pauseMock(Canvas& c, const Layout& layout) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // The finished play mock serves as the backdrop and must come first: it paints the whole
    // canvas black before drawing. The translucent black that follows darkens all of it, and the
    // popup pictures drawn afterwards keep their full brightness.
    playMock(c, layout, 3, 4);
    cairo_save(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 200 / 255.0);
    cairo_paint(cr);
    cairo_restore(cr);
    place(cr, h, "Pause_popup.webp", w / 2, h / 2, 1.3, 1.3);
    place(cr, h, "Level-sompleted.webp", w / 2, h / 2 + 230);
    place(cr, h, "Setting_Retry.webp", w / 2 - 200, h / 2 - 50);
    place(cr, h, "Setting_Next.webp", w / 2, h / 2 - 50);
    place(cr, h, "Setting_Menu.webp", w / 2 + 200, h / 2 - 50);
    for (int i = 0; i < 4; ++i) {
        place(cr, h, "Game_" + std::to_string(i + 1) + ".webp", w / 2 - 220 + 150 * i, h / 2 - 200,
              0.8, 0.8);
    }
}

void dailyMock(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    place(cr, h, "MainScreen_BG_I_Pad_Size.webp", w / 2, h / 2, w / 768, h / 1024);
    cairo_set_source_rgba(cr, 0, 0, 0, 150 / 255.0);
    cairo_paint(cr);
    place(cr, h, "DailyChallenge_Popup.webp", w / 2, h / 2);
    // Lays thirty days out in five rows of six, filling downward from the top left. Day 8 gives
    // column 1 and row 1, so it lands 141 left of the centre and 36 above it.
    for (int d = 1; d <= 30; ++d) {
        const int col = (d - 1) % 6, row = (d - 1) / 6;
        const double x = w / 2 - 235 + 94 * col, y = h / 2 + 130 - 94 * row;
        const char* pic = d < 4    ? "DailyChallenge_Current_Day_Complete.webp"
                          : d == 4 ? "DailyChallenge_Current_Day_Effect.webp"
                                   : "DailyChallenge_Day_1.webp";
        // Overrides the choice just made, so that the greyscale state appears among the completed
        // days 1 and 3.
        if (d == 2) pic = "DailyChallenge_Day_grayscale.webp";
        place(cr, h, pic, x, y);
        // Days 1 and 3 show the completed picture and get no number; day 2 and those from 4 on are
        // numbered over their picture.
        if (d == 2 || d >= 4) label(cr, h, std::to_string(d).c_str(), x, y, 50);
    }
    place(cr, h, "DailyChallenge_Cancel.webp", w / 2, h / 2 - 400);
}

void rewardMock(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    place(cr, h, "MainScreen_BG_I_Pad_Size.webp", w / 2, h / 2, w / 768, h / 1024);
    cairo_set_source_rgba(cr, 0, 0, 0, 150 / 255.0);
    cairo_paint(cr);
    place(cr, h, "DailyReward_Popup.webp", w / 2, h / 2);
    // Hand-set offsets of the day numbers, not evenly spaced: they sit 45 right of the first
    // card's centre and 34 right of the last one's. They must be adjusted along with the card step
    // of 125 below.
    const double numberX[5] = {-200, -80, 43, 166, 289};
    for (int k = 0; k < 5; ++k) {
        place(cr, h, k == 1 ? "DailyReward_Day_1.webp" : "DailyReward_Day_grayscale.webp",
              w / 2 - 245 + 125 * k, h / 2 + 30, 0.9, 0.9);
        label(cr, h, std::to_string(k + 1).c_str(), w / 2 + numberX[k], h / 2 + 100, 30);
        label(cr, h, "5", w / 2 - 240 + 130 * k, h / 2 - 40, 30);
    }
    place(cr, h, "DailyReward_Claim_Button.webp", w / 2, h / 2 - 180);
}

void languageMock(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    place(cr, h, "MainScreen_BG_I_Pad_Size.webp", w / 2, h / 2, w / 768, h / 1024);
    place(cr, h, "black_bg.webp", w / 2, h / 2);
    place(cr, h, "popup.webp", w / 2, h / 2);
    // Absolute window points for a 768 x 1024 canvas, unlike the centre-relative positions above:
    // three columns and four rows, the last row holding only two. The two arrays are read in
    // parallel, and index k picks the picture numbered k + 1.
    const double xs[11] = {180, 380, 580, 180, 380, 580, 180, 380, 580, 180, 380};
    const double ys[11] = {740, 740, 740, 570, 570, 570, 400, 400, 400, 235, 235};
    for (int k = 0; k < 11; ++k)
        place(cr, h, "Language_" + std::to_string(k + 1) + ".webp", xs[k], ys[k], 0.7, 0.7);
    place(cr, h, "PopUp_Close.webp", 670, 860, 0.9, 0.9, 0.5, 1.0);
}

void outOfLivesMock(Canvas& c, const Layout& layout) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // Drawn first because it clears the canvas; the dimming and the popup pictures then go over
    // it.
    playMock(c, layout, 5, 2);
    cairo_set_source_rgba(cr, 0, 0, 0, 150 / 255.0);
    cairo_paint(cr);
    place(cr, h, "image_WrongTap_Over_Popup.webp", w / 2, h / 2, 1.0, 1.3);
    place(cr, h, "image_WrongTap_Over_Title.webp", w / 2, h / 2 + 200);
    place(cr, h, "image_WrongTap_Over_Video.webp", w / 2, h / 2 - 100);
    place(cr, h, "image_WrongTap_Over_Restart.webp", w / 2, h / 2 - 400);
}

void themeScreenMock(Canvas& c, const Layout& layout) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    place(cr, h, "ThemeSelection_LevelScreen_BG.webp", w / 2, h / 2, w / 768, h / 1024);
    double cursor = 20;
    // Tabs are 240 wide with a gap of 20, and the loop ends once the next one would start beyond
    // the window. At a width of 768 the left edges are 20, 280 and 540; the next would be 800, so
    // three tabs are drawn.
    for (int t = 1; t <= 16 && cursor < w; ++t) {
        place(cr, h, "Velmora_Screen_Char_" + std::to_string(t) + ".webp", cursor + 120,
              h - 300 + 50);
        cursor += 240 + 20;
    }
    place(cr, h, "Previous_Button.webp", w / 2 - 284, h - 100);
    for (int i = 1; i <= 4; ++i) {
        const int col = (i - 1) % 2, row = (i - 1) / 2;
        const LevelPlan plan = planLevel(layout, 0, i);
        Canvas pic(kLevelPictureWidth, kLevelPictureHeight);
        paintLevelPicture(pic, plan);
        // The vertical expression reduces to 480 + 400 * row, so the picture centres stay at a
        // fixed distance from the top of the window whatever its height.
        cairo_save(cr);
        // The items area fills the window below the tab strip and opens scrolled to its top.
        cairo_translate(cr, 210 + 350 * col, h - ((h - 300) - 180 - 400 * row));
        cairo_scale(cr, 0.42, 0.42);
        cairo_set_source_surface(cr, pic.surface(), -kLevelPictureWidth / 2.0,
                                 -kLevelPictureHeight / 2.0);
        // Only level 1 is opaque; the other three let the background show through at about 59
        // percent.
        cairo_paint_with_alpha(cr, i == 1 ? 1.0 : 150 / 255.0);
        cairo_restore(cr);
    }
}

// One row per sound: its waveform (peaks per column) and its length.
std::string soundSheet(const std::string& path) {
    // Returns an empty string on success, otherwise the message from speakPraises or a write
    // error. The sounds must all be gathered before the sheet is created, since their number sets
    // its height.
    std::vector<NamedSound> sounds = effectSounds();
    if (std::string err = speakPraises(sounds); !err.empty()) return err;
    sounds.push_back({"Glimmet_World_BG.mp3", backgroundTune()});
    const int width = 1200, rowH = 100;
    Canvas sheet(width, rowH * static_cast<int>(sounds.size()));
    cairo_t* cr = sheet.cr();
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.15);
    cairo_paint(cr);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const Sound& snd = sounds[i].sound;
        // The waveform's axis sits 8 below the row's middle to leave room for the title. With
        // samples from -1 to 1 and a reach of 40 pixels, the trace stays between 18 and 98 of the
        // row's 100 pixels.
        const double top = static_cast<double>(i) * rowH, mid = top + rowH / 2.0 + 8;
        const std::size_t n = snd.samples.size();
        for (int x = 0; x < width; ++x) {
            // Splits the samples into half-open ranges, one per column, where each ends at the
            // next one's start, so none is skipped or counted twice. With 48000 samples, column 1
            // covers 40 up to 80. A sound with fewer than 1200 samples leaves some ranges empty.
            const std::size_t a = n * static_cast<std::size_t>(x) / width,
                              b = n * static_cast<std::size_t>(x + 1) / width;
            float lo = 0, hi = 0;
            for (std::size_t k = a; k < b && k < n; ++k) {
                lo = std::min(lo, snd.samples[k]);
                hi = std::max(hi, snd.samples[k]);
            }
            // Both peaks start from 0, so the line always touches the axis, and the extra half
            // pixel keeps a silent column visible. The segments gather in one path, which is
            // stroked once after the loop.
            cairo_move_to(cr, x + 0.5, mid - hi * 40);
            cairo_line_to(cr, x + 0.5, mid - lo * 40 + 0.5);
        }
        cairo_set_source_rgb(cr, 0.4, 0.85, 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        char title[160];
        std::snprintf(title, sizeof title, "%s  %.2f s", sounds[i].file.c_str(), snd.seconds());
        TextStyle t;
        t.family = "Noto Sans";
        t.size = 14;
        t.outlineWidth = 0;
        t.shadow = false;
        drawText(cr, title, 200, top + 12, 380, t);
    }
    return savePng(path, sheet.surface()) ? std::string() : "could not write " + path;
}

// Every level's hiding figures (painted as the pack paints them), a few levels at a time.
std::vector<LevelHiding> measureAll(const Layout& layout) {
    // Fixes the order of the results: theme by theme, levels ascending, then the daily levels. The
    // tables built from it find their rows by index, so this order and their offsets must change
    // together.
    const int count = kThemeCount * kLevelsPerTheme + kDailyLevels;
    std::vector<LevelHiding> out(static_cast<std::size_t>(count));
    std::atomic<int> next{0};
    auto worker = [&] {
        // The atomic increment hands an index to exactly one thread. The vector already has its
        // full size and threads write to different elements, so no lock is needed; growing it here
        // would break that.
        for (int i; (i = next++) < count;) {
            const bool daily = i >= kThemeCount * kLevelsPerTheme;
            // Theme -1 stands for the daily levels, and level numbers start at 1. Index
            // kLevelsPerTheme therefore becomes theme 1, level 1, and the first index after all
            // themes becomes daily level 1.
            const int theme = daily ? -1 : i / kLevelsPerTheme;
            const int level =
                daily ? i - kThemeCount * kLevelsPerTheme + 1 : i % kLevelsPerTheme + 1;
            const LevelPlan plan = planLevel(layout, theme, level);
            out[static_cast<std::size_t>(i)] = measureLevel(plan, paintLevel(plan));
        }
    };
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the number is unknown; the clamp then still starts
    // one worker, and it never starts more than eight.
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned t = 0; t < n; ++t) threads.emplace_back(worker);
    // The workers use the counter, the results and the layout by reference, so they must all have
    // finished before this function returns.
    for (std::thread& t : threads) t.join();
    return out;
}

// Takes its own copy because it sorts. For 5, 1, 3, 9 the two middle values are 3 and 5, giving 4;
// an empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : (n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// One theme's (or the daily levels') figures, a row a level.
bool saveHidingSheet(const std::string& path, const std::string& title,
                     const std::vector<LevelHiding>& all, std::size_t first, int levels) {
    const int rowH = 22, width = 860;
    Canvas sheet(width, rowH * (levels + 3));
    cairo_t* cr = sheet.cr();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    TextStyle t;
    t.family = "DejaVu Sans";
    t.size = 14;
    t.fill = {0.1, 0.1, 0.1};
    t.outlineWidth = 0;
    t.shadow = false;
    const int columns[7] = {40, 140, 260, 390, 520, 650, 780};
    const char* heads[7] = {"level",          "difficulty",    "median area %", "look-alikes",
                            "none (objects)", "contrast (dE)", "covered max %"};
    drawText(cr, title, width / 2.0, rowH * 0.6, width - 20, t);
    for (int c = 0; c < 7; ++c) drawText(cr, heads[c], columns[c], rowH * 1.6, 125, t);
    char cell[32];
    for (int l = 0; l < levels; ++l) {
        const LevelHiding& h = all[first + static_cast<std::size_t>(l)];
        // Reduces a level's objects to one row: medians for area and contrast, the number of
        // objects without any look-alike, the sum of look-alikes (later divided by ten for the
        // mean) and the worst covering.
        std::vector<double> area, contrast;
        double looks = 0, covered = 0;
        int none = 0;
        for (const HidingFigures& f : h) {
            area.push_back(f.areaShare * 100);
            contrast.push_back(f.contrast);
            looks += f.lookAlikes;
            none += f.lookAlikes == 0;
            covered = std::max(covered, f.covered * 100);
        }
        const double y = rowH * (l + 2.6);
        if (l % 2 == 0) {
            cairo_set_source_rgb(cr, 0.93, 0.95, 1.0);
            cairo_rectangle(cr, 0, y - rowH / 2.0, width, rowH);
            cairo_fill(cr);
        }
        const int level = l + 1;
        // The title also decides which difficulty applies: this exact string selects the daily
        // levels, and any other title uses theme 0. It has to stay equal to the daily theme's key
        // that the caller passes in.
        const double d = levelDifficulty(title == "DailyChallenge_" ? -1 : 0, level);
        // Values, formats, headings and columns are matched by position. The counts are converted
        // to double because the shared snprintf call uses floating point formats throughout.
        const double values[7] = {
            static_cast<double>(level), d,      median(area), looks / 10, static_cast<double>(none),
            median(contrast),           covered};
        const char* formats[7] = {"%.0f", "%.2f", "%.3f", "%.1f", "%.0f", "%.1f", "%.1f"};
        for (int c = 0; c < 7; ++c) {
            std::snprintf(cell, sizeof cell, formats[c], values[c]);
            drawText(cr, cell, columns[c], y, 120, t);
        }
    }
    return savePng(path, sheet.surface());
}

}  // namespace

// Writes the sheets one after another and stops at the first failure with a message; files already
// written stay. An empty result means that all were written. The directory has to exist, as the
// file streams do not create it.
std::string makeContactSheets(const std::string& dir, const Layout& layout) {
    struct Pick {
        int theme, level;
        bool outline;
    };
    // Eight picks fill the grid of four columns and two rows; theme -1 is a daily level. Adding
    // more needs a taller sheet, since its two rows are fixed below.
    const Pick picks[] = {{0, 1, true},   {6, 5, false},  {15, 30, true}, {-1, 1, false},
                          {8, 12, false}, {10, 3, false}, {13, 20, true}, {-1, 45, false}};
    const double scale = 0.5;
    const int cols = 4;
    const int cellW = static_cast<int>(kLevelPictureWidth * scale),
              cellH = static_cast<int>(kLevelPictureHeight * scale);
    {
        Canvas sheet(cols * cellW, 2 * cellH);
        int i = 0;
        for (const Pick& p : picks) {
            const LevelPlan plan = planLevel(layout, p.theme, p.level);
            cairo_t* cr = sheet.cr();
            cairo_save(cr);
            // Moving before scaling keeps the cell offset in sheet pixels. The fifth pick, i = 4,
            // lands in column 0 of row 1.
            cairo_translate(cr, (i % cols) * cellW, (i / cols) * cellH);
            cairo_scale(cr, scale, scale);
            paintPlacedLevel(cr, plan, p.outline);
            cairo_restore(cr);
            ++i;
        }
        if (!savePng(dir + "/levels.png", sheet.surface()))
            return "could not write " + dir + "/levels.png";
    }
    {
        // How well each level hides its objects: a table per theme, and all figures as text.
        const std::vector<LevelHiding> all = measureAll(layout);
        // Runs one turn past the last theme for the daily table. Its start, kThemeCount *
        // kLevelsPerTheme, is just where measureAll begins the daily levels.
        for (int t = 0; t <= kThemeCount; ++t) {
            const bool daily = t == kThemeCount;
            const std::string key(daily ? dailyTheme().key
                                        : themes()[static_cast<std::size_t>(t)].key);
            char file[64];
            std::snprintf(file, sizeof file, "/hiding_%02d.png", t + 1);
            if (!saveHidingSheet(dir + file, key, all,
                                 static_cast<std::size_t>(t * kLevelsPerTheme),
                                 daily ? kDailyLevels : kLevelsPerTheme))
                return "could not write " + dir + file;
        }
        std::ofstream out(dir + "/hiding.tsv", std::ios::binary | std::ios::trunc);
        out << hidingTable(all);
        if (!out) return "could not write " + dir + "/hiding.tsv";
    }
    {
        // Level 1 of every theme and one daily level, to compare the themes' looks.
        const double small = 0.3;
        const int w = static_cast<int>(kLevelPictureWidth * small),
                  h = static_cast<int>(kLevelPictureHeight * small);
        Canvas sheet(6 * w, 3 * h);
        // Indices 0 to 15 are the themes at level 1, and 16 is daily level 7, at column 4 of row
        // 2. The last of the 18 cells stays empty.
        for (int i = 0; i < 17; ++i) {
            const LevelPlan plan = planLevel(layout, i < 16 ? i : -1, i < 16 ? 1 : 7);
            cairo_t* cr = sheet.cr();
            cairo_save(cr);
            cairo_translate(cr, (i % 6) * w, (i / 6) * h);
            cairo_scale(cr, small, small);
            paintPlacedLevel(cr, plan, false);
            cairo_restore(cr);
        }
        if (!savePng(dir + "/themes.png", sheet.surface())) return "could not write themes.png";
    }
    {
        // Full size, one level, to judge the hiding as the player sees it.
        Canvas one(kLevelPictureWidth, kLevelPictureHeight);
        paintPlacedLevel(one.cr(), planLevel(layout, 1, 7), false);
        if (!savePng(dir + "/level_full.png", one.surface()))
            return "could not write level_full.png";
    }
    {
        const auto& list = screenPictures();
        const int cell = 190, label = 22, per = 8;
        // Rounds up so that a partly filled last row still gets space: 17 pictures give (17 + 7) /
        // 8 = 3 rows.
        const int rows = static_cast<int>((list.size() + per - 1) / per);
        Canvas sheet(per * cell, rows * (cell + label));
        cairo_t* cr = sheet.cr();
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        cairo_paint(cr);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ScreenPicture& p = list[i];
            const double x = static_cast<double>(i % per) * cell,
                         y = static_cast<double>(i / per) * (cell + label);
            checkerboard(cr, x + 4, y + 4, cell - 8, cell - 8);
            Canvas pic(p.width, p.height);
            p.paint(pic);
            // The smaller ratio makes the whole picture fit the 182 pixel board without
            // distortion, and small pictures are enlarged. One of 400 x 200 gets 0.455, becomes
            // 182 x 91 and is moved down 45.5 to sit in the middle.
            const double s = std::min((cell - 8.0) / p.width, (cell - 8.0) / p.height);
            cairo_save(cr);
            cairo_translate(cr, x + 4 + (cell - 8 - p.width * s) / 2,
                            y + 4 + (cell - 8 - p.height * s) / 2);
            cairo_scale(cr, s, s);
            cairo_set_source_surface(cr, pic.surface(), 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            TextStyle t;
            t.family = "Noto Sans";
            t.weight = 400;
            t.size = 11;
            t.outlineWidth = 0;
            t.shadow = false;
            drawText(cr, p.name, x + cell / 2.0, y + cell + label / 2.0, cell - 4, t);
        }
        if (!savePng(dir + "/screens.png", sheet.surface())) return "could not write screens.png";
    }
    {
        // The smaller pictures at their real size, as a player sees them at scale 1, on pages.
        const auto& list = screenPictures();
        const int sheetW = 1400, sheetH = 1000;
        struct Spot {
            double x, y;
            std::size_t index;
        };
        // Starts with one page so that back() is valid from the first picture on. If no picture
        // passed the size limit, a single page with just the checkerboard would be written.
        std::vector<std::vector<Spot>> pages(1);
        double x = 0, y = 0, rowH = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ScreenPicture& p = list[i];
            // Leaves out the large pictures. What remains is at most 700 x 400, so it fits on an
            // empty 1400 x 1000 page, and starting a new page always makes enough room.
            if (p.width > 700 || p.height > 400) continue;
            // Pictures are set in rows with gaps of 8, and a new row starts below the tallest
            // picture of the last one. At x = 1200, a picture 300 wide would reach 1500, so it
            // wraps. The height check has to come afterwards, because wrapping changes y.
            if (x + p.width > sheetW) {
                x = 0;
                y += rowH + 8;
                rowH = 0;
            }
            if (y + p.height > sheetH) {
                pages.emplace_back();
                x = y = rowH = 0;
            }
            pages.back().push_back({x, y, i});
            x += p.width + 8;
            rowH = std::max(rowH, static_cast<double>(p.height));
        }
        for (std::size_t page = 0; page < pages.size(); ++page) {
            Canvas sheet(sheetW, sheetH);
            cairo_t* cr = sheet.cr();
            checkerboard(cr, 0, 0, sheet.width(), sheet.height());
            for (const Spot& spot : pages[page]) {
                const ScreenPicture& p = list[spot.index];
                Canvas pic(p.width, p.height);
                p.paint(pic);
                cairo_set_source_surface(cr, pic.surface(), spot.x, spot.y);
                cairo_paint(cr);
            }
            const std::string name = dir + "/screens_actual_" + std::to_string(page + 1) + ".png";
            if (!savePng(name, sheet.surface())) return "could not write " + name;
        }
    }
    {
        // Mock screens: pictures placed where the screens place them, to judge sizes and overlaps.
        Canvas tall(768, 1366);
        // The play screen is drawn at two window shapes, 768 x 1366 and 768 x 1024, because the
        // edge-bound buttons and the centred panels move differently as the height changes.
        playMock(tall, layout, 0, 1);
        if (!savePng(dir + "/play_1366.png", tall.surface()))
            return "could not write play_1366.png";
        Canvas square(768, 1024);
        playMock(square, layout, 11, 9);
        if (!savePng(dir + "/play_1024.png", square.surface()))
            return "could not write play_1024.png";
        Canvas menu(768, 1366);
        menuMock(menu);
        if (!savePng(dir + "/menu_1366.png", menu.surface()))
            return "could not write menu_1366.png";
        Canvas paused(768, 1366);
        pauseMock(paused, layout);
        if (!savePng(dir + "/level_end_1366.png", paused.surface()))
            return "could not write level_end_1366.png";
        Canvas daily(768, 1024);
        dailyMock(daily);
        if (!savePng(dir + "/daily_1024.png", daily.surface()))
            return "could not write daily_1024.png";
        Canvas reward(768, 1024);
        rewardMock(reward);
        if (!savePng(dir + "/reward_1024.png", reward.surface()))
            return "could not write reward_1024.png";
        Canvas lives(768, 1366);
        outOfLivesMock(lives, layout);
        if (!savePng(dir + "/out_of_lives_1366.png", lives.surface()))
            return "could not write out_of_lives_1366.png";
        Canvas themesScreen(768, 1366);
        themeScreenMock(themesScreen, layout);
        if (!savePng(dir + "/themes_1366.png", themesScreen.surface()))
            return "could not write themes_1366.png";
        Canvas lang(768, 1024);
        languageMock(lang);
        if (!savePng(dir + "/language_1024.png", lang.surface()))
            return "could not write language_1024.png";
    }
    // Comes last, so a failure to produce the spoken sounds still leaves all the picture sheets on
    // disk.
    if (std::string err = soundSheet(dir + "/sounds.png"); !err.empty()) return err;
    return {};
}

}  // namespace assets

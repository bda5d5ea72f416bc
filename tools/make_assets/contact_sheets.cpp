// Contact sheets: a few levels with their objects placed from the table (outlined, to check the
// hiding and the spacing), and every screen picture on a checkerboard (to see transparency).

#include <cmath>
#include <cstdio>
#include <fstream>

#include "level_art.h"
#include "pack.h"
#include "screen_art.h"

namespace assets {
namespace {

bool savePng(const std::string& path, cairo_surface_t* s) {
  const auto bytes = encodePng(s);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return !bytes.empty() && static_cast<bool>(out);
}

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
  Canvas picture(kLevelPictureWidth, kLevelPictureHeight);
  paintLevelPicture(picture, plan);
  cairo_set_source_surface(cr, picture.surface(), 0, 0);
  cairo_paint(cr);
  for (std::size_t k = 0; k < 10; ++k) {
    Canvas object(plan.sides[k], plan.sides[k]);
    paintObjectPicture(object, plan.objects[k]);
    const double x = kLevelPictureWidth / 2.0 + plan.record[k].dx - plan.sides[k] / 2.0;
    const double y = kLevelPictureHeight / 2.0 - plan.record[k].dy - plan.sides[k] / 2.0;
    cairo_set_source_surface(cr, object.surface(), x, y);
    cairo_paint(cr);
    if (outline) {
      cairo_rectangle(cr, x, y, plan.sides[k], plan.sides[k]);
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

}  // namespace

std::string makeContactSheets(const std::string& dir, const Layout& layout) {
  struct Pick {
    int theme, level;
    bool outline;
  };
  const Pick picks[] = {{0, 1, true}, {6, 5, false}, {15, 30, true}, {-1, 1, false},
                        {8, 12, false}, {10, 3, false}, {13, 20, true}, {-1, 45, false}};
  const double scale = 0.5;
  const int cols = 4;
  const int cellW = static_cast<int>(kLevelPictureWidth * scale), cellH = static_cast<int>(kLevelPictureHeight * scale);
  {
    Canvas sheet(cols * cellW, 2 * cellH);
    int i = 0;
    for (const Pick& p : picks) {
      const LevelPlan plan = planLevel(layout, p.theme, p.level);
      cairo_t* cr = sheet.cr();
      cairo_save(cr);
      cairo_translate(cr, (i % cols) * cellW, (i / cols) * cellH);
      cairo_scale(cr, scale, scale);
      paintPlacedLevel(cr, plan, p.outline);
      cairo_restore(cr);
      ++i;
    }
    if (!savePng(dir + "/levels.png", sheet.surface())) return "could not write " + dir + "/levels.png";
  }
  {
    // Full size, one level, to judge the hiding as the player sees it.
    Canvas one(kLevelPictureWidth, kLevelPictureHeight);
    paintPlacedLevel(one.cr(), planLevel(layout, 1, 7), false);
    if (!savePng(dir + "/level_full.png", one.surface())) return "could not write level_full.png";
  }
  {
    const auto& list = screenPictures();
    const int cell = 190, label = 22, per = 8;
    const int rows = static_cast<int>((list.size() + per - 1) / per);
    Canvas sheet(per * cell, rows * (cell + label));
    cairo_t* cr = sheet.cr();
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_paint(cr);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const ScreenPicture& p = list[i];
      const double x = static_cast<double>(i % per) * cell, y = static_cast<double>(i / per) * (cell + label);
      checkerboard(cr, x + 4, y + 4, cell - 8, cell - 8);
      Canvas pic(p.width, p.height);
      p.paint(pic);
      const double s = std::min((cell - 8.0) / p.width, (cell - 8.0) / p.height);
      cairo_save(cr);
      cairo_translate(cr, x + 4 + (cell - 8 - p.width * s) / 2, y + 4 + (cell - 8 - p.height * s) / 2);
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
  return {};
}

}  // namespace assets

// Text rendering: fonts by asset file name and size (drawn by backend/sdl/sdl_ttf_font.cpp).
#pragma once

#include <memory>
#include <string>

#include "engine/base/types.h"

namespace eng {

class Image;

// Size of `text` (lines split at '\n') in design points; zero when the font cannot be loaded.
Size measureText(const std::string& fontFile, float fontSize, const std::string& text);
// The text rendered white-on-transparent at that size (the label tints it); nullptr on failure.
std::shared_ptr<Image> renderText(const std::string& fontFile, float fontSize,
                                  const std::string& text, Color3B color, int alignment);

}  // namespace eng

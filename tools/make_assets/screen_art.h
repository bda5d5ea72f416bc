#pragma once
// The screen pictures: buttons, panels, titles and backgrounds, each drawn by one function.

#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

namespace assets {

struct ScreenPicture {
    std::string name;
    int width;
    int height;
    std::function<void(Canvas&)> paint;
};

// Every screen picture of the game, in a fixed order.
const std::vector<ScreenPicture>& screenPictures();

}  // namespace assets

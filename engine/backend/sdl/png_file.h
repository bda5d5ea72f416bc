// Saving an SDL surface as a PNG file, with every write checked: the picture is encoded in
// memory first, then written and closed, so a full disk or a short write is an error with its
// reason instead of a truncated file reported as saved.
#pragma once

#include <string>

struct SDL_Surface;

namespace eng {

// False with the reason; a partly written regular file is removed.
bool savePngFile(SDL_Surface* surface, const std::string& path, std::string* error = nullptr);

}  // namespace eng

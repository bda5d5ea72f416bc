// What every platform does before its backend launches the game (the desktop program, the
// browser page, the phone app): the settings the game wants whatever runs it. The platform then
// opens its store, makes its backend (eng::SdlWindowBackend draws with the engine's own renderer
// unless told otherwise) and, off a phone, lays the stand-in host's overlay over the game
// (standin::attachOverlay).
#pragma once

#include <cstddef>
#include <string>

namespace launch {

// Decoded pictures waiting for their textures (which then hold them) or asked for ahead: about
// three screens of pictures at 768 x 1366 points.
inline constexpr std::size_t kImageBudgetBytes = 3u * 768u * 1366u * 4u;

// The picture budget, and the device's language for the title pictures.
void prepare(const std::string& deviceLanguage);

}  // namespace launch

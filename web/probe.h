// A read-out of the running game for the browser tests, as one JSON object:
//   scene    the running screen's class ("Main_Screen", "Spot_Diff", ...)
//   modal    the title of the host dialog showing ("" when none)
//   design   [width, height] of the visible area in design points (y up from the bottom)
//   frame    [width, height] of the pixels the game draws into
//   density  device pixels per design point (above 1.3 the pictures' dense copies are read)
//   zoom     the play scene's picture scale (0 elsewhere)
//   objects  [[x, y], ...] design points of the play scene's objects not found yet
//   hint     [x, y] of the play scene's hint button (absent elsewhere)
//   buttons  [[picture or caption, x, y], ...] every shown button and picture, the host's
//            dialogs last
//   store    {"key": "value", ...} every stored value as the script mode prints it
//   packWait whether the theme screen waits for its pictures
//   touch    whether touches reach the game (a screen may shut them out while it animates)
#pragma once

#include <string>

namespace hostui {
class HostOverlay;
}

namespace web {

std::string probe(const hostui::HostOverlay* overlay);

}  // namespace web

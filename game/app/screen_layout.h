// What the running screen offers a finger and an eye, where the window shows it: the controls
// that take taps now, the counters, the tray icons and the objects still to find. The script
// command `layout` prints it and the browser build's probe reports it, so a layout can be
// checked (and tapped) from outside in the same window design points that `tap` takes.
#pragma once

#include <string>
#include <vector>

#include "engine/base/types.h"

namespace screen_layout {

struct Entry {
    // "control", "counter", "tray" or "object".
    std::string kind;
    // The picture's file name (Setting_Play_Button.webp); a text button's caption; a count by
    // the key it shows (no_of_hint, Wrong_Spot_Time).
    std::string name;
    // On the window, in design points, origin bottom-left.
    eng::Rect box;
};

// The running scene and the notification layer above it, in drawing order (controls first).
// Controls are the buttons and menu items that would take a tap now: shown, enabled, at least
// partly on the screen (a control parked far outside is not offered), not a backdrop that takes
// every tap and not beneath one; inside a scroll view only the part the view shows counts.
std::vector<Entry> running();

// One line each: KIND<TAB>NAME<TAB>X<TAB>Y<TAB>W<TAB>H, one decimal.
std::string format(const std::vector<Entry>& entries);

}  // namespace screen_layout

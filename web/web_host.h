// The browser page's side of the stand-in host (standin/): every call is told to the page, which
// keeps a list of them (the browser tests read it) and opens the store and share links itself.
// There is one thread: the game's callbacks run on it, from the dialog's button.
#pragma once

#include "standin/standin_host.h"

namespace web {

// `viewScale` is the answer to "getScaleLevel".
standin::Platform pagePlatform(float viewScale);

}  // namespace web

// The browser page as the phone's host activity: every host method of the game, registered under
// the host class. Toasts, the rewarded video and the rating, exit and back-key dialogs are drawn
// over the game as on the desktop; the store and share links go to the page, which opens them.
// There is one thread: the game's callbacks run on it, from the dialog's button.
#pragma once

#include <functional>

#include "game/host/host_ui.h"

namespace eng {
class HostBridge;
}

namespace web {

class WebHost {
public:
    // `viewScale` is the answer to "getScaleLevel".
    explicit WebHost(float viewScale) : viewScale_(viewScale) {}
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    void registerWith(eng::HostBridge& bridge);
    // The overlay the dialogs are drawn on (not owned).
    void setUi(hostui::HostUi* ui) { ui_ = ui; }
    // What "Quit" in the exit dialog does.
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

private:
    eng::HostBridge* bridge_ = nullptr;
    hostui::HostUi* ui_ = nullptr;
    std::function<void()> quit_;
    float viewScale_;
};

}  // namespace web

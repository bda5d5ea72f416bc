// The phone host's stand-in for the desktop program and the browser page: every host method the
// game calls, registered under the host class with its exact name and descriptor, answered as a
// player away from a phone understands (toasts, a pretend rewarded video, the rating, exit and
// back-key dialogs on the HostUi). What a platform does besides (record the calls, keep an
// analytics log, tell the page) and how it calls the game back, it passes in.
#pragma once

#include <functional>
#include <string>

#include "standin/host_ui.h"

namespace eng {
class HostBridge;
}
namespace hostui {
class HostOverlay;
}

namespace standin {

using hostui::HostUi;

// What differs between the platforms.
struct Platform {
    // Every call the game makes, with its argument ("" for none), before it is answered.
    std::function<void(const char* method, const std::string& argument)> heard;
    // Whether "getScaleLevel" is heard too (the theme screen asks it every frame).
    bool hearsScale = true;
    // The screen names and analytics events, after they were heard.
    std::function<void(const char* method, const std::string& value)> analytics;
    // Whether the links (more games, share, games 1..4) toast what a phone would open.
    bool toastsLinks = false;
    // The player watched the video to the end, or rated: the game is called back.
    std::function<void()> videoWatched;
    std::function<void()> rated;
    // The answer to "getScaleLevel".
    float viewScale = 1.0f;
};

class StandinHost {
public:
    explicit StandinHost(Platform platform);
    // Takes its methods out of the bridge.
    ~StandinHost();
    StandinHost(const StandinHost&) = delete;
    StandinHost& operator=(const StandinHost&) = delete;

    // Registers every method under the game's host class.
    void registerWith(eng::HostBridge& bridge);
    // Takes them out again (at once; the destructor does it too).
    void unregister();
    // The presentation (nullptr: none, as in script mode). Not owned.
    void setUi(HostUi* ui) { ui_ = ui; }
    // What "Quit" in the exit dialog does.
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

private:
    Platform platform_;
    eng::HostBridge* bridge_ = nullptr;
    HostUi* ui_ = nullptr;
    std::function<void()> quit_;
};

// Lays a HostOverlay over the launched game (in the director's notification node, which keeps
// it) and makes it host's presentation, with `quit` behind the exit dialog's Quit.
hostui::HostOverlay* attachOverlay(StandinHost& host, std::function<void()> quit);

}  // namespace standin

// How a host stand-in (the desktop program, the browser page) shows the phone host's toasts,
// dialogs and rewarded video over the game. Every call comes on the main thread.
#pragma once

#include <functional>
#include <string>

namespace hostui {

class HostUi {
public:
    virtual ~HostUi() = default;
    // A short message over the game for 2 s.
    virtual void toast(const std::string& text) = 0;
    // A modal "Rewarded video" with a countdown and Skip; `onCompleted` runs (on the main
    // thread) only when the countdown ran out.
    virtual void rewardedVideo(std::function<void()> onCompleted) = 0;
    // Rate / Later; `onRate` only for Rate.
    virtual void ratingDialog(std::function<void()> onRate) = 0;
    // Quit / Cancel; `onQuit` only for Quit.
    virtual void exitDialog(std::function<void()> onQuit) = 0;
    // The dialog a phone shows on the back key of the theme screen; the player dismisses it.
    virtual void backKeyDialog() = 0;
};

}  // namespace hostui

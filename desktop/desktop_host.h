// The desktop's stand-in for the phone's host activity: every host method the game calls,
// registered under the host class with its exact name and descriptor, doing what a desktop
// player understands (toasts, a pretend rewarded video, the rating and exit dialogs). It calls
// the game back through the exported native callbacks from a thread of its own, as a phone's
// host would. Without a HostUi (script mode) it only records and answers.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/host/host_methods.h"
#include "game/host/host_ui.h"

namespace eng {
class HostBridge;
}

namespace desktop {

using hostui::HostUi;

class DesktopHost {
public:
    struct Call {
        std::string method;
        std::string argument;  // "" for methods without one
    };
    // Every host method of the game: name and descriptor (the game's table).
    using MethodSpec = host_methods::Method;
    static const std::vector<MethodSpec>& methods();

    // `dataDir` receives analytics.log; `viewScale` is the answer to "getScaleLevel".
    DesktopHost(std::string dataDir, float viewScale);
    // Takes its methods out of the bridge and waits for a callback thread still running.
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Registers every method under the game's host class.
    void registerWith(eng::HostBridge& bridge);
    // The window's presentation (nullptr: none, as in script mode). Not owned.
    void setUi(HostUi* ui) { ui_ = ui; }
    // What "Quit" in the exit dialog does.
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

    // The calls made since the last take, in order. Recording is on from the start; a window
    // without a script switches it off, or the theme screen's per-frame "getScaleLevel" would
    // pile up for as long as the game runs.
    std::vector<Call> takeCalls();
    void setRecording(bool on);

    // The host reports a rewarded video watched to the end: the game's callCppMethod runs on a
    // thread of the host. With `wait`, returns after it finished.
    void reportVideoCompleted(bool wait);
    // The player rated the game: AppRated on a host thread.
    void reportRated(bool wait);

private:
    void record(const char* method, const std::string& argument = {});
    void appendAnalytics(const char* method, const std::string& value);
    void toastOrNothing(const std::string& text);
    // Runs `fn` on a new host thread; the previous one is joined first.
    void onHostThread(void (*fn)(void*, void*), bool wait);

    eng::HostBridge* bridge_ = nullptr;
    std::string analyticsPath_;
    float viewScale_;
    HostUi* ui_ = nullptr;
    std::function<void()> quit_;

    std::mutex callsMutex_;
    std::vector<Call> calls_;
    bool recording_ = true;
    std::mutex analyticsMutex_;
    std::thread hostThread_;
};

}  // namespace desktop

// The desktop's side of the stand-in host (standin/): it records every call for the script's
// `host` command, keeps the analytics log in the data directory, toasts what a phone would open
// for the links, and calls the game back through the host callbacks' entry points from a thread
// of its own, as a phone's host would. Without a HostUi (script mode) it only records and
// answers.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "standin/standin_host.h"

namespace eng {
class HostBridge;
}

namespace desktop {

using standin::HostUi;

class DesktopHost {
public:
    struct Call {
        std::string method;
        std::string argument;  // "" for methods without one
    };
    // `dataDir` receives analytics.log; `viewScale` is the answer to "getScaleLevel".
    DesktopHost(std::string dataDir, float viewScale);
    // Takes its methods out of the bridge and waits for a callback thread still running.
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Registers every method under the game's host class.
    void registerWith(eng::HostBridge& bridge) { standin_.registerWith(bridge); }
    // The shared stand-in: its presentation and quit handler (standin::attachOverlay).
    standin::StandinHost& standin() { return standin_; }
    void setUi(HostUi* ui) { standin_.setUi(ui); }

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
    void record(const char* method, const std::string& argument);
    void appendAnalytics(const char* method, const std::string& value);
    // Runs `fn` on a new host thread; the previous one is joined first.
    void onHostThread(void (*fn)(), bool wait);

    std::string analyticsPath_;

    std::mutex callsMutex_;
    std::vector<Call> calls_;
    bool recording_ = true;
    std::mutex analyticsMutex_;
    std::thread hostThread_;
    // Last: its callbacks use the members above.
    standin::StandinHost standin_;
};

}  // namespace desktop

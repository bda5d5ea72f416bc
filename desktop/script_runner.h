// Plays a parsed script against the running game: input, time, host reports, clock changes and
// the read-outs (`store`, `host`, `scene`) that go to standard output.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/script.h"
#include "engine/base/types.h"

namespace desktop {

// A script's frame: `wait S` is S / kScriptFrameSeconds frames.
inline constexpr double kScriptFrameSeconds = 1.0 / 60.0;

class DesktopHost;

// What a script drives: the headless backend, or the real window.
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    // Input for the next frame, in design points from the bottom-left.
    virtual void touchBegan(const std::vector<std::pair<int, eng::Vec2>>& touches) = 0;
    virtual void touchesMoved(const std::vector<std::pair<int, eng::Vec2>>& touches) = 0;
    virtual void touchEnded(const std::vector<std::pair<int, eng::Vec2>>& touches) = 0;
    // The back key pressed and released.
    virtual void backKey() = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    // Saves the current frame as PNG; false with a reason.
    virtual bool screenshot(const std::string& path, std::string* error) = 0;
};

class ScriptRunner {
public:
    ScriptRunner(std::vector<ScriptCommand> commands, std::string scriptName, ScriptTarget& target,
                 DesktopHost& host, std::FILE* out);

    // Carries out commands until one needs frames to pass, and returns how many (at least 1);
    // 0 when the script is over (its end, `quit`, or a failed command).
    int resume();
    bool failed() const { return !error_.empty(); }
    // "FILE:LINE: what went wrong".
    const std::string& error() const { return error_; }

private:
    struct Step {
        std::function<bool()> act;  // false: the command failed (error_ set)
        int framesAfter = 0;
    };
    void expand(const ScriptCommand& c);
    void fail(int line, const std::string& why);
    void printStore();
    void printHost();
    void printScene();
    void printLayout();

    std::vector<ScriptCommand> commands_;
    std::size_t next_ = 0;
    std::string name_;
    ScriptTarget& target_;
    DesktopHost& host_;
    std::FILE* out_;
    std::deque<Step> steps_;
    bool done_ = false;
    std::string error_;
};

// The running scene's first child by its declared screen name (game/screens/named_screen.h),
// else by its demangled class name; "(none)" without one.
std::string runningScreenName();

}  // namespace desktop

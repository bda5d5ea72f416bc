/*
 * Plays commands by turning them into steps, small functions paired with the number of frames that
 * must pass afterwards. resume() runs the steps in order, expands the next command when the queue
 * is empty, and returns as soon as a step asks for frames; the caller lets those frames run and
 * calls it again. Touches and keys go to the ScriptTarget, video and rating reports to the
 * DesktopHost, and read-outs to out_. A failing step sets error_ and done_, after which resume()
 * just flushes and returns 0.
 */
#include "desktop/script_runner.h"

#include <cxxabi.h>  // abi::__cxa_demangle for `scene`

#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "desktop/desktop_host.h"
#include "engine/base/wall_clock.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/scene/layer.h"
#include "engine/store/key_value_store.h"
#include "game/app/screen_layout.h"
#include "game/screens/named_screen.h"

namespace desktop {
namespace {

constexpr double kFrameSeconds = kScriptFrameSeconds;

// Rounds to the nearest frame: 0.5 s is 30 frames, 0.005 s (0.3 of a frame) is none. The longest
// wait the parser accepts, 86400 s, is 5184000 frames and fits an int.
int framesFor(double seconds) { return static_cast<int>(std::lround(seconds / kFrameSeconds)); }

eng::Vec2 lerp(eng::Vec2 a, eng::Vec2 b, float t) { return a + (b - a) * t; }

}  // namespace

std::string runningScreenName() {
    eng::Scene* scene = eng::Director::get().runningScene();
    if (!scene || scene->children().empty()) return "(none)";
    const eng::Node* layer = scene->children().front();
    if (const auto* screen = dynamic_cast<const NamedScreen*>(layer))
        return std::string(screen->screenName());
    // The pointer is dereferenced so that typeid names the object's own class rather than
    // eng::Node.
    const char* mangled = typeid(*layer).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, so it is released with free. If it fails, the
    // mangled name is returned as it is.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// The target, the host and `out` are not owned and must outlive the runner.
ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands, std::string scriptName,
                           ScriptTarget& target, DesktopHost& host, std::FILE* out)
    : commands_(std::move(commands)),
      name_(std::move(scriptName)),
      target_(target),
      host_(host),
      out_(out) {}

void ScriptRunner::fail(int line, const std::string& why) {
    error_ = name_ + ":" + std::to_string(line) + ": " + why;
    done_ = true;
}

void ScriptRunner::expand(const ScriptCommand& c) {
    using Kind = ScriptCommand::Kind;
    const auto& n = c.numbers;
    auto add = [this](std::function<bool()> act, int framesAfter) {
        steps_.push_back({std::move(act), framesAfter});
    };
    // Wraps an action that cannot fail so that it reports true, since false from a step ends the
    // script.
    auto ok = [](auto fn) {
        return [fn]() {
            fn();
            return true;
        };
    };
    switch (c.kind) {
        case Kind::Wait:
            // A wait that rounds to no frames adds no step, and resume() goes straight on to the
            // next command.
            if (int f = framesFor(n[0]); f > 0) add([] { return true; }, f);
            break;
        case Kind::Tap: {
            const eng::Vec2 p{static_cast<float>(n[0]), static_cast<float>(n[1])};
            // The finger stays down for a frame before it lifts, so press and release reach the
            // game in different frames.
            add(ok([this, p] { target_.touchBegan({{0, p}}); }), 1);
            add(ok([this, p] { target_.touchEnded({{0, p}}); }), 1);
            break;
        }
        case Kind::Drag:
        case Kind::Pinch: {
            // A drag is one finger from the first point to the second; a pinch two fingers on a
            // horizontal line through the centre, their distance going from D1 to D2.
            const bool pinch = c.kind == Kind::Pinch;
            const eng::Vec2 a{static_cast<float>(n[0]), static_cast<float>(n[1])};
            const eng::Vec2 b =
                pinch ? a : eng::Vec2{static_cast<float>(n[2]), static_cast<float>(n[3])};
            const float d1 = pinch ? static_cast<float>(n[2]) : 0.0f;
            const float d2 = pinch ? static_cast<float>(n[3]) : 0.0f;
            auto fingersAt = [pinch, a, b, d1, d2](float t) {
                std::vector<std::pair<int, eng::Vec2>> f;
                if (!pinch) {
                    f.push_back({0, lerp(a, b, t)});
                } else {
                    // `pinch 400 300 100 200 1` starts with the fingers at x 350 and 450 and ends
                    // with them at 300 and 500, both at y 300.
                    const float d = d1 + (d2 - d1) * t;
                    f.push_back({0, {a.x - d / 2, a.y}});
                    f.push_back({1, {a.x + d / 2, a.y}});
                }
                return f;
            };
            // At least one move, so a duration of 0 still brings the fingers to their end points.
            // A drag of 0.05 s makes 3 moves, at t = 1/3, 2/3 and 1, and takes 5 frames with the
            // press and the release.
            const int moves = std::max(1, framesFor(n[4]));
            add(ok([this, fingersAt] { target_.touchBegan(fingersAt(0.0f)); }), 1);
            for (int i = 1; i <= moves; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(moves);
                add(ok([this, fingersAt, t] { target_.touchesMoved(fingersAt(t)); }), 1);
            }
            add(ok([this, fingersAt] { target_.touchEnded(fingersAt(1.0f)); }), 1);
            break;
        }
        case Kind::Back: add(ok([this] { target_.backKey(); }), 1); break;
        // `true` waits for the host thread, so the callback has finished before the next command
        // runs, though no frame has passed.
        case Kind::Video: add(ok([this] { host_.reportVideoCompleted(true); }), 0); break;
        case Kind::Rate: add(ok([this] { host_.reportRated(true); }), 0); break;
        case Kind::Background: add(ok([this] { target_.enterBackground(); }), 0); break;
        case Kind::Foreground: add(ok([this] { target_.enterForeground(); }), 0); break;
        case Kind::Now: {
            const double t = n[0];
            add(ok([t] { eng::setWallClockNow(t); }), 0);
            break;
        }
        case Kind::AdvanceClock: {
            const double s = n[0];
            add(ok([s] { eng::advanceWallClock(s); }), 0);
            break;
        }
        case Kind::Screenshot: {
            const std::string file = c.text;
            const int line = c.line;
            // The one action that can fail, hence no ok() around it.
            add(
                [this, file, line] {
                    std::string why;
                    if (target_.screenshot(file, &why)) return true;
                    fail(line, "screenshot: " + (why.empty() ? "cannot save " + file : why));
                    return false;
                },
                0);
            break;
        }
        case Kind::Store: add(ok([this] { printStore(); }), 0); break;
        case Kind::Host: add(ok([this] { printHost(); }), 0); break;
        case Kind::Scene: add(ok([this] { printScene(); }), 0); break;
        case Kind::Layout: add(ok([this] { printLayout(); }), 0); break;
        // error_ stays empty, so `quit` ends the script without counting as a failure.
        case Kind::Quit: add(ok([this] { done_ = true; }), 0); break;
    }
}

int ScriptRunner::resume() {
    while (!done_) {
        if (steps_.empty()) {
            if (next_ >= commands_.size()) {
                done_ = true;
                break;
            }
            // A command may add no steps, so the loop goes round again instead of taking one from
            // the queue at once.
            expand(commands_[next_++]);
            continue;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (!step.act()) break;
        if (done_) break;
        if (step.framesAfter > 0) {
            // Flushed before the frames run, so the read-outs so far can be seen during a long
            // wait.
            std::fflush(out_);
            return step.framesAfter;
        }
    }
    std::fflush(out_);
    return 0;
}

void ScriptRunner::printStore() {
    for (const eng::KeyValueStore::Entry& e : eng::store().entries())
        std::fprintf(out_, "%s\t%s\t%s\n", e.key.c_str(), eng::KeyValueStore::typeName(e.type),
                     e.value.c_str());
}

// takeCalls() empties the record, so a second `host` prints just the calls made since the first.
void ScriptRunner::printHost() {
    for (const DesktopHost::Call& c : host_.takeCalls())
        std::fprintf(out_, "%s\t%s\n", c.method.c_str(), c.argument.c_str());
}

void ScriptRunner::printScene() { std::fprintf(out_, "%s\n", runningScreenName().c_str()); }

void ScriptRunner::printLayout() {
    std::fputs(screen_layout::format(screen_layout::running()).c_str(), out_);
}

}  // namespace desktop

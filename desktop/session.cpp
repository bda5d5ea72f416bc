/*
 * Runs one session of the game from start to teardown and turns its outcome into the exit status:
 * 2 for a script that cannot be loaded, 1 for other failures. runSession prepares the asset path,
 * the clock, the language and the store, then passes a DesktopHost to runScript or runWindow. Both
 * launch an AppDelegate on a backend of their own; the first steps as many frames as its script
 * asks for, the second lets the window's loop run and drives an optional script from the frame
 * hook. After a completed run both wait for the store's writes before they return.
 */
#include "desktop/session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "desktop/desktop_host.h"
#include "desktop/paths.h"
#include "desktop/script.h"
#include "desktop/script_runner.h"
#include "desktop/script_targets.h"
#include "engine/assets/asset_paths.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/sdl/sdl_mixer_audio.h"
#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/backend/sdl/sdl_window_backend.h"
#include "engine/base/wall_clock.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "engine/render/image.h"
#include "engine/store/key_value_store.h"
#include "game/app/app_delegate.h"
#include "game/app/launch.h"
#include "standin/standin_host.h"

namespace fs = std::filesystem;

namespace desktop {
namespace {

// Messages go to stderr because stdout carries the read-outs of a script.
void say(const std::string& message) { std::fprintf(stderr, "velmora: %s\n", message.c_str()); }

// Takes a copy because it sorts. The rank is rounded to the nearest sample: of 10 values, the
// median is at 0.5 * 9 + 0.5 = 5, the sixth smallest, and p99 at 9.41, cut to 9, the largest.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(
        v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// Frame times of the window, one line per frame, and a summary per screen on stderr.
void writeFrameStats(const std::string& path, const eng::SdlWindowBackend& backend,
                     const std::vector<std::string>& scenes) {
    const auto& samples = backend.samples();
    std::ofstream out(path);
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> byScene;
    std::map<std::string, std::vector<double>> sentByScene;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Samples beyond the names gathered by the frame hook are filed under "?". The reference
        // keeps the temporary string alive for the rest of the loop body.
        const std::string& scene = i < scenes.size() ? scenes[i] : std::string("?");
        out << samples[i].interval * 1000.0 << ' ' << samples[i].work * 1000.0 << ' ' << scene
            << '\n';
        byScene[scene].first.push_back(samples[i].interval * 1000.0);
        byScene[scene].second.push_back(samples[i].work * 1000.0);
        sentByScene[scene].push_back(samples[i].screensSent);
    }
    for (const auto& [scene, v] : byScene) {
        std::fprintf(stderr,
                     "velmora: frames on %s: %zu, interval median %.2f ms p99 %.2f ms, work median "
                     "%.2f ms p99 %.2f ms, quads sent median %.2f screens\n",
                     scene.c_str(), v.first.size(), percentile(v.first, 0.5),
                     percentile(v.first, 0.99), percentile(v.second, 0.5),
                     percentile(v.second, 0.99), percentile(sentByScene[scene], 0.5));
    }
    const eng::ImageCache& cache = eng::ImageCache::get();
    // Null when the backend draws with another kind of renderer; the texture and draw figures are
    // then printed as zero.
    const auto* sdl = dynamic_cast<const eng::SdlRenderer*>(backend.renderer());
    std::fprintf(
        stderr,
        "velmora: decoded pictures: %.1f MiB now, peak %.1f MiB (budget %.0f MiB); %zu textures "
        "(%.1f MiB); last frame sent %.2f screens, %.2f blended, %d draw calls; renderer %s\n",
        static_cast<double>(cache.decodedBytes()) / (1 << 20),
        static_cast<double>(cache.peakDecodedBytes()) / (1 << 20),
        static_cast<double>(launch::kImageBudgetBytes) / (1 << 20),
        sdl ? sdl->cachedTextures() : std::size_t{0},
        sdl ? static_cast<double>(sdl->textureBytes()) / (1 << 20) : 0.0,
        sdl ? sdl->screensSentThisFrame() : 0.0, sdl ? sdl->screensBlendedThisFrame() : 0.0,
        sdl ? sdl->drawCallsThisFrame() : 0, backend.rendererName().c_str());
}

int runWindow(const CommandLine& o, DesktopHost& host) {
    eng::setAudio(eng::SdlMixerAudio::create());
    eng::SdlWindowOptions wo;
    if (o.windowWidth > 0) {
        wo.width = o.windowWidth;
        wo.height = o.windowHeight;
    }
    // A window script says its waits in frames: the game's clock follows the frames too, so a
    // loaded machine runs the script slower but never skips game time past a check.
    if (!o.windowScriptPath.empty()) wo.fixedStep = kScriptFrameSeconds;
    eng::SdlWindowBackend backend(wo);
    AppDelegate app;
    std::string error;
    if (!backend.launch(app, &error)) {
        say(error);
        return 1;
    }
    standin::attachOverlay(host.standin(), [&backend] { backend.requestQuit(); });

    // Developer aids: a script against the window, frame times, a last-frame capture.
    std::unique_ptr<WindowTarget> target;
    // Refers to *target, so it is declared after it and destroyed before it.
    std::unique_ptr<ScriptRunner> runner;
    int framesLeft = 0;
    std::vector<std::string> scenes;
    std::string lastScene = "(none)";
    // Without a script nobody takes the calls, so they are not kept.
    host.setRecording(!o.windowScriptPath.empty());
    if (!o.windowScriptPath.empty()) {
        ScriptParse parsed = loadScript(o.windowScriptPath);
        if (!parsed.ok) {
            say(parsed.error);
            host.setUi(nullptr);
            return 2;
        }
        target = std::make_unique<WindowTarget>(backend, app);
        runner = std::make_unique<ScriptRunner>(std::move(parsed.commands), o.windowScriptPath,
                                                *target, host, stdout);
    }
    const bool stats = !o.frameStatsPath.empty();
    backend.setKeepFrameSamples(stats);
    backend.setFrameHook([&] {
        if (stats) {
            // Samples added since the last call belong to the screen seen then, so they get
            // lastScene before it is renewed.
            scenes.resize(backend.samples().size(), lastScene);
            lastScene = runningScreenName();
        }
        if (!runner) return;
        if (framesLeft > 0) {
            --framesLeft;
            return;
        }
        framesLeft = runner->resume();
        // Zero means the script has ended, failed or quit; which of these it was is looked up
        // after run() returns.
        if (framesLeft == 0) {
            backend.requestQuit();
            return;
        }
        // The present call counts as one of the frames: a result of 3 leaves 2, the next two calls
        // count down, and the one after them resumes the script.
        --framesLeft;
    });
    backend.run();
    bool captured = true;
    if (!o.captureAtExit.empty()) {
        // A failed capture does not cut the shutdown short; it is remembered and makes the status
        // 1 at the end.
        captured = backend.saveFrame(o.captureAtExit, &error);
        if (!captured) say(error);
    }
    // The host outlives this function, but the backend and the app do not, so it is left without a
    // UI before they go.
    host.setUi(nullptr);
    if (stats) writeFrameStats(o.frameStatsPath, backend, scenes);
    eng::store().flushAndWait();
    if (runner && runner->failed()) {
        say(runner->error());
        return 1;
    }
    return captured ? 0 : 1;
}

int runScript(const CommandLine& o, DesktopHost& host) {
    // Loaded before the launch, so a script with a mistake ends the run without starting the game.
    ScriptParse parsed = loadScript(o.scriptPath);
    if (!parsed.ok) {
        say(parsed.error);
        return 2;
    }
    eng::Size frame{768, 1366};
    if (o.windowWidth > 0)
        frame = {static_cast<float>(o.windowWidth), static_cast<float>(o.windowHeight)};
    eng::HeadlessBackend backend(frame);
    AppDelegate app;
    if (!backend.launch(app)) {
        say("the game did not launch");
        return 1;
    }
    HeadlessTarget target(backend);
    ScriptRunner runner(std::move(parsed.commands), o.scriptPath, target, host, stdout);
    // Frames run just when the script asks for them: `wait 1` gives one turn of 60, and commands
    // that need no frames are carried out inside a single resume().
    for (int frames = runner.resume(); frames > 0; frames = runner.resume())
        backend.stepFrames(frames);
    std::fflush(stdout);
    eng::store().flushAndWait();
    if (runner.failed()) {
        say(runner.error());
        return 1;
    }
    return 0;
}

}  // namespace

int runSession(const CommandLine& o, const char* argv0) {
    const std::string assetDir = o.assetDir.empty() ? defaultAssetDir(argv0) : o.assetDir;
    if (const std::string problem = assetPackProblem(assetDir); !problem.empty()) {
        say(problem);
        return 1;
    }
    const std::string dataDir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    std::error_code ec;
    // The error is passed over because the test below decides: what matters is that a directory is
    // there, new or old.
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir, ec)) {
        say("cannot use the data directory " + dataDir);
        return 1;
    }
    const fs::path storePath = fs::path(dataDir) / "store.sqlite";
    if (o.reset) {
        // SQLite's -wal file can hold changes not yet merged into the database, so it must not
        // outlive a reset. This has to happen before the store is opened; a file that is not there
        // is no error for remove.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(storePath.string() + suffix, ec);
    }

    eng::setAssetSearchPaths({assetDir});
    // Set before the launch, so the game starts with the given time.
    if (o.now) eng::setWallClockNow(*o.now);
    launch::prepare(o.language.empty() ? localeLanguage() : o.language);
    eng::setStore(eng::KeyValueStore::open(storePath.string()));

    int status = 0;
    {
        DesktopHost host(dataDir, o.viewScale);
        // Registered before either run function launches the game, so calls made during its start
        // find their methods.
        host.registerWith(eng::hostBridge());
        status = o.headless ? runScript(o, host) : runWindow(o, host);
        // The host goes first: it waits for its callback thread, which may still use the store.
    }
    // The backend and the app, locals of the run functions, are gone by now. The director is reset
    // while the services are still in place.
    eng::Director::reset();
    eng::resetServices();
    return status;
}

}  // namespace desktop

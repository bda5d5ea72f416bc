// Test driver: services and directories, launching, time, input, node queries, screenshots.
#include "engine/testing/test_driver.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/assets/asset_paths.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/headless/recording_audio.h"
#include "engine/base/random.h"
#include "engine/base/wall_clock.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/scene/button.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"

#ifndef VELMORA_ASSET_DIR
// Taken only when the build defines no directory of its own. The path is relative, so it depends
// on the directory the tests are run from.
#define VELMORA_ASSET_DIR "assets"
#endif

namespace eng {

namespace {

// Frames a span of time takes, at least one.
int framesFor(double seconds) { return std::max(1, static_cast<int>(std::lround(seconds * 60.0))); }

// At t = 1 this computes a + (b - a), which float rounding can leave a hair off b.
Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

// Parents come before their children, and siblings in child order. The predicate must not add or
// remove children, since the loop is walking that list.
void collect(Node* n, const std::function<bool(Node*)>& predicate, std::vector<Node*>& out) {
    if (predicate(n)) out.push_back(n);
    for (Node* c : n->children()) collect(c, predicate, out);
}

}  // namespace

// Only settles the data directory; services, backend and app wait for launch(). A directory named
// in the options outlives the driver, a temporary one is deleted with it.
TestDriver::TestDriver(TestDriverOptions options) : options_(std::move(options)) {
    dataDir_ = options_.dataDir;
    if (dataDir_.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so the pattern has to be a mutable
        // string.
        if (::mkdtemp(pattern.data())) {
            dataDir_ = pattern;
            ownsDataDir_ = true;
        }
    } else {
        std::error_code ec;
        std::filesystem::create_directories(dataDir_, ec);
    }
}

// The directory goes last, after the app and the services have been let go. The system clock is
// put back because launch() set a fixed time that would otherwise leak into the next test.
TestDriver::~TestDriver() {
    tearDown();
    resetServices();
    useSystemWallClock();
    if (ownsDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

void TestDriver::setUp() {
    setAssetSearchPaths(
        {options_.assetDir.empty() ? std::string(VELMORA_ASSET_DIR) : options_.assetDir});
    // Two calls, because open() as an argument would run while the old store still held the same
    // file. Destroying the old store first also commits what it had flushed, so the new one reads
    // it.
    setStore(nullptr);  // the old store goes first, unflushed, as in a killed process
    setStore(KeyValueStore::open(dataDir_ + "/store.sqlite"));
    setAudio(std::make_unique<RecordingAudio>());
    Director::reset();
    Director::get().setDeviceLanguage(options_.deviceLanguage);
    backend_ = std::make_unique<HeadlessBackend>(options_.window);
}

void TestDriver::tearDown() {
    // Scenes first: their nodes may still point at the app or the services.
    Director::reset();
    // The backend was handed the app by reference in launch(), so it must not outlive it.
    backend_.reset();
    app_.reset();
}

// Clock and seed are set before the factory runs, so the app's constructor already sees them. The
// data directory is not emptied: a second launch() finds what the first one flushed.
bool TestDriver::launch(AppFactory factory) {
    tearDown();
    factory_ = std::move(factory);
    setWallClockNow(options_.wallClockNow);
    seedRandom(options_.randomSeed);
    setUp();
    if (!factory_) return false;
    app_ = factory_();
    if (!app_) return false;
    return backend_->launch(*app_);
}

// Reuses the factory kept by launch() and the same data directory; the random generator is not
// reseeded here. Without an earlier launch() the factory is empty and the result is false.
bool TestDriver::relaunch() {
    // A killed process: nothing is flushed, the wall clock keeps its time.
    tearDown();
    setUp();
    if (!factory_) return false;
    app_ = factory_();
    if (!app_) return false;
    return backend_->launch(*app_);
}

// --- Time -------------------------------------------------------------------------------------

void TestDriver::advance(double seconds) {
    if (backend_) backend_->advance(seconds);
}

void TestDriver::frames(int count) {
    if (backend_) backend_->stepFrames(count);
}

// --- Input ------------------------------------------------------------------------------------

void TestDriver::tap(Vec2 p) {
    // Press and release are stepped in separate frames, and the second frame lets the app react
    // before the caller checks anything.
    touchDown(0, p);
    frames(1);
    touchUp(0, p);
    frames(1);
}

void TestDriver::touchDown(int id, Vec2 p) {
    if (backend_) backend_->touchBegan(id, p);
}

void TestDriver::touchMove(int id, Vec2 p) {
    if (backend_) backend_->touchMoved(id, p);
}

void TestDriver::touchesMove(const std::vector<std::pair<int, Vec2>>& points) {
    if (backend_) backend_->touchesMoved(points);
}

void TestDriver::touchUp(int id, Vec2 p) {
    if (backend_) backend_->touchEnded(id, p);
}

// For 0.5 s, n is 30: one frame for the press, 30 moves with a frame each, one frame for the
// release, 32 in all. The loop starts at 1 because the press already stands at `from`.
void TestDriver::drag(Vec2 from, Vec2 to, double seconds) {
    const int n = framesFor(seconds);
    touchDown(0, from);
    frames(1);
    for (int i = 1; i <= n; ++i) {
        touchMove(0, lerp(from, to, static_cast<float>(i) / static_cast<float>(n)));
        frames(1);
    }
    touchUp(0, to);
    frames(1);
}

void TestDriver::pinch(Vec2 centre, float d1, float d2, double seconds) {
    const int n = framesFor(seconds);
    // Two fingers on a horizontal line, d apart: with the centre at x = 400 and d = 200 they stand
    // at 300 and 500.
    auto fingers = [&](float d) {
        return std::vector<std::pair<int, Vec2>>{{0, centre - Vec2{d / 2, 0}},
                                                 {1, centre + Vec2{d / 2, 0}}};
    };
    for (const auto& [id, p] : fingers(d1)) touchDown(id, p);
    frames(1);
    for (int i = 1; i <= n; ++i) {
        // Both fingers move in one call, so the centre stays put; moving them one by one would
        // shift it in between.
        touchesMove(fingers(d1 + (d2 - d1) * static_cast<float>(i) / static_cast<float>(n)));
        frames(1);
    }
    for (const auto& [id, p] : fingers(d2)) touchUp(id, p);
    frames(1);
}

void TestDriver::back() {
    if (!backend_) return;
    backend_->keyPressed(KeyCode::Back);
    backend_->keyReleased(KeyCode::Back);
    frames(1);
}

void TestDriver::enterBackground() {
    if (backend_) backend_->enterBackground();
}

void TestDriver::enterForeground() {
    if (backend_) backend_->enterForeground();
}

// --- Services ---------------------------------------------------------------------------------

KeyValueStore& TestDriver::store() { return eng::store(); }

// setUp() installs a new recorder, so fetch this reference again after launch() or relaunch().
RecordingAudio& TestDriver::audio() {
    // launch() installs one; before that (or if the app replaced it) a fresh one is installed.
    if (auto* rec = dynamic_cast<RecordingAudio*>(&eng::audio())) return *rec;
    setAudio(std::make_unique<RecordingAudio>());
    return dynamic_cast<RecordingAudio&>(eng::audio());
}

// Makes a backend on demand for use before launch(). launch() and relaunch() replace it, so a
// reference taken earlier must not be kept.
HeadlessBackend& TestDriver::backend() {
    if (!backend_) backend_ = std::make_unique<HeadlessBackend>(options_.window);
    return *backend_;
}

// --- Nodes ------------------------------------------------------------------------------------

Scene* TestDriver::scene() const { return Director::get().runningScene(); }

Node* TestDriver::layer() const {
    Scene* s = scene();
    if (!s || s->children().empty()) return nullptr;
    return s->children().front();
}

// The scene itself is tested too, and comes first if it matches. Without a running scene the list
// is empty. The pointers own nothing and last only as long as their nodes.
std::vector<Node*> TestDriver::findAll(const std::function<bool(Node*)>& predicate) const {
    std::vector<Node*> out;
    if (Scene* s = scene()) collect(s, predicate, out);
    return out;
}

std::vector<Node*> TestDriver::findByTag(int tag) const {
    return findAll([tag](Node* n) { return n->tag() == tag; });
}

std::vector<Node*> TestDriver::findByPicture(const std::string& file) const {
    return findAll([&file](Node* n) {
        if (auto* item = dynamic_cast<MenuItemImage*>(n)) return item->normalImage() == file;
        if (auto* button = dynamic_cast<Button*>(n)) return button->normalImage() == file;
        if (auto* sprite = dynamic_cast<Sprite*>(n)) {
            // The pictures inside items and buttons are found through their owner.
            Node* p = sprite->parent();
            // A sprite without a parent passes this check, as dynamic_cast of a null pointer gives
            // null.
            if (dynamic_cast<MenuItemImage*>(p) || dynamic_cast<Button*>(p)) return false;
            return sprite->file() == file;
        }
        return false;
    });
}

// The result can go straight to tap(). A null node gives a default Vec2, so check the node first
// if it may be missing.
Vec2 TestDriver::windowCentre(const Node* node) {
    if (!node) return {};
    // Nodes live in layout space; a finger touches the window.
    const Rect r = node->worldBoundingBox();
    return Director::get().layoutToWindow().apply({r.midX(), r.midY()});
}

bool TestDriver::screenshot(const std::string& pngPath) {
    if (!backend_) return false;
    return backend_->saveScreenshot(pngPath);
}

}  // namespace eng

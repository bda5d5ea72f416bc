// Test driver: starts an application on the headless backend with its own data and asset
// directories, advances time, taps, drags, pinches, presses the back key, finds nodes and reads
// their state, and saves screenshots. The engine knows no game: the test passes its application.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/types.h"
#include "engine/scene/node.h"

namespace eng {

class Application;
class HeadlessBackend;
class KeyValueStore;
class RecordingAudio;
class Scene;
class Sprite;

struct TestDriverOptions {
    Size window{768, 1366};  // design points; frame pixels are the same
    std::string dataDir;     // empty: a fresh temporary directory, removed at the end
    std::string assetDir;    // empty: the build's asset pack (VELMORA_ASSET_DIR)
    std::string deviceLanguage = "en";
    double wallClockNow = 1'800'000'000.0;  // fixed wall clock; tests move it
    std::uint32_t randomSeed = 12345;
};

class TestDriver {
public:
    explicit TestDriver(TestDriverOptions options = {});
    ~TestDriver();  // shuts the engine down and resets the services

    using AppFactory = std::function<std::unique_ptr<Application>()>;
    // Opens the store in the data directory, installs recording audio, launches the app.
    bool launch(AppFactory factory);
    // Ends the running app (as a killed process would: nothing more is flushed) and launches a
    // new one on the same data directory.
    bool relaunch();

    // Time.
    void advance(double seconds);
    void frames(int count);

    // Input (window coordinates). tap: down on this frame, up on the next.
    void tap(Vec2 p);
    void touchDown(int id, Vec2 p);
    void touchMove(int id, Vec2 p);
    void touchesMove(const std::vector<std::pair<int, Vec2>>& points);
    void touchUp(int id, Vec2 p);
    // Moves one finger from `from` to `to` over `seconds` (one move per frame), then lifts it.
    void drag(Vec2 from, Vec2 to, double seconds);
    // Two fingers around `centre`, horizontally apart by d1 then d2 over `seconds`, then lifted.
    void pinch(Vec2 centre, float d1, float d2, double seconds);
    void back();  // back key pressed and released
    void enterBackground();
    void enterForeground();

    // Services.
    KeyValueStore& store();
    RecordingAudio& audio();
    const std::string& dataDir() const { return dataDir_; }
    HeadlessBackend& backend();

    // Nodes.
    Scene* scene() const;
    // The running scene's first child (the screen's layer), or nullptr.
    Node* layer() const;
    std::vector<Node*> findAll(const std::function<bool(Node*)>& predicate) const;
    template <class T>
    std::vector<T*> findByType() const {
        std::vector<T*> out;
        for (Node* n : findAll([](Node* n) { return dynamic_cast<T*>(n) != nullptr; }))
            out.push_back(static_cast<T*>(n));
        return out;
    }
    std::vector<Node*> findByTag(int tag) const;
    // Sprites, menu items, buttons and bars showing that picture file.
    std::vector<Node*> findByPicture(const std::string& file) const;
    // Centre of a node's box in window coordinates (through the director's scaled fit).
    static Vec2 windowCentre(const Node* node);

    bool screenshot(const std::string& pngPath);

private:
    void setUp();
    void tearDown();

    TestDriverOptions options_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    AppFactory factory_;
    std::unique_ptr<HeadlessBackend> backend_;
    std::unique_ptr<Application> app_;
};

}  // namespace eng

/*
 * Keeps scenario tests independent of each other although they share one process. State that
 * outlives a fixture is reset when it is built and again when it is destroyed, and the recording
 * host is given the full method table before a test launches anything. Launching and tapping go
 * through the driver and run frames, while the store helpers read whatever store is installed at
 * that moment.
 */
#include "tests/game/support/game_test.h"

#include <memory>

#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "engine/store/key_value_store.h"
#include "game/app/app_delegate.h"
#include "game/daily/daily_bonus_manager.h"
#include "game/daily/daily_challenge_manager.h"
#include "game/host/host_calls.h"
#include "game/host/host_methods.h"
#include "game/state/shared_state.h"

namespace {

void resetProcessState() {
    resetSharedState();
    DailyBonusManager::getInstance().reset();
    DailyChallengeManager::getInstance().reset();
}

}  // namespace

GameTest::GameTest() : GameTest(eng::TestDriverOptions{}) {}

GameTest::GameTest(eng::TestDriverOptions options) : driver(std::move(options)) {
    resetProcessState();
    // Registration comes from the same table that removeHostMethod walks, so both use identical
    // descriptors.
    for (const HostMethodEntry& m : hostMethodTable())
        host.recordMethod(HostCalls::kHostClass, m.method, m.descriptor);
}

GameTest::~GameTest() { resetProcessState(); }

const std::vector<GameTest::HostMethodEntry>& GameTest::hostMethodTable() {
    // Built once, on first use. The entries keep the pointers held in kAll and don't copy the
    // text.
    static const std::vector<HostMethodEntry> table = [] {
        std::vector<HostMethodEntry> t;
        for (const host_methods::Method& m : host_methods::kAll)
            t.push_back({m.name, m.descriptor});
        return t;
    }();
    return table;
}

bool GameTest::launchGame() {
    const bool ok = driver.launch([] { return std::make_unique<AppDelegate>(); });
    driver.frames(1);
    return ok;
}

bool GameTest::relaunchGame() {
    // A killed process would lose these variables, but here they would survive into the second run
    // unless cleared before it starts.
    resetProcessState();
    const bool ok = driver.relaunch();
    driver.frames(1);
    return ok;
}

void GameTest::tapNode(const eng::Node* node) {
    // A fatal assertion returns from this function only, so the calling test carries on after a
    // null node.
    ASSERT_NE(node, nullptr);
    driver.tap(eng::TestDriver::windowCentre(node));
    driver.frames(1);
}

eng::Node* GameTest::nodeWithPicture(const std::string& file) const {
    const std::vector<eng::Node*> found = driver.findByPicture(file);
    return found.empty() ? nullptr : found.front();
}

std::vector<std::string> GameTest::hostCallNames() const {
    std::vector<std::string> names;
    for (const auto& c : host.calls()) names.push_back(c.method);
    return names;
}

void GameTest::removeHostMethod(const std::string& method) {
    // Matching is by name alone, so every descriptor listed under that name is removed. An
    // unlisted name removes nothing and reports nothing.
    for (const HostMethodEntry& m : hostMethodTable())
        if (method == m.method)
            eng::hostBridge().unregisterMethod(HostCalls::kHostClass, m.method, m.descriptor);
}

int GameTest::storeInt(const std::string& key, int defaultValue) {
    return eng::store().getInt(key, defaultValue);
}
bool GameTest::storeBool(const std::string& key, bool defaultValue) {
    return eng::store().getBool(key, defaultValue);
}
double GameTest::storeDouble(const std::string& key, double defaultValue) {
    return eng::store().getDouble(key, defaultValue);
}
std::string GameTest::storeString(const std::string& key, const std::string& defaultValue) {
    return eng::store().getString(key, defaultValue);
}
// Scans the entries because a read with a default can't tell a missing key from one that stores
// that same value.
bool GameTest::storeHas(const std::string& key) {
    for (const auto& e : eng::store().entries())
        if (e.key == key) return true;
    return false;
}

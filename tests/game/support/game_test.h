// The fixture of the game's scenario tests: a test driver over the headless backend, a host that
// records every call of the host-method table, and helpers to launch the game, tap nodes and read
// the store. Every case starts from the process-start state of the shared variables and the two
// daily schedulers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/recording_host.h"
#include "engine/testing/test_driver.h"

class GameTest : public ::testing::Test {
protected:
    GameTest();
    explicit GameTest(eng::TestDriverOptions options);
    ~GameTest() override;

    // Every (method, descriptor) the game may call on its host, in the host table's order.
    struct HostMethodEntry {
        const char* method;
        const char* descriptor;
    };
    static const std::vector<HostMethodEntry>& hostMethodTable();

    // Launches AppDelegate (the real launch sequence) and runs one frame.
    bool launchGame();
    // As a killed process and a new start on the same data directory.
    bool relaunchGame();

    // Taps the centre of a node's box (down, up on the next frame) and runs one more frame.
    void tapNode(const eng::Node* node);
    // The first node showing that picture, or nullptr.
    eng::Node* nodeWithPicture(const std::string& file) const;

    // Host calls so far, in order.
    std::vector<eng::RecordingHost::Call> hostCalls() const { return host.calls(); }
    std::vector<std::string> hostCallNames() const;
    int hostCallCount(const std::string& method) const { return host.count(method); }
    void clearHostCalls() { host.clear(); }
    // Removes a method from the bridge, as a host that lacks it.
    void removeHostMethod(const std::string& method);

    // Store reads with the game's defaults spelled out by the caller.
    int storeInt(const std::string& key, int defaultValue = 0);
    bool storeBool(const std::string& key, bool defaultValue = false);
    double storeDouble(const std::string& key, double defaultValue = 0.0);
    std::string storeString(const std::string& key, const std::string& defaultValue = "");
    bool storeHas(const std::string& key);

    eng::TestDriver driver;
    eng::RecordingHost host;
};

// The host bridge: lookup by class, name and descriptor; calls of each shape; wrong-shape calls
// ignored; UTF-8 arguments intact; the recording host across threads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/host/host_bridge.h"
#include "engine/host/recording_host.h"

namespace {

// Registers callables in an eng::HostBridge, finds them again with findStaticMethod and calls the
// result through callVoid or callFloat, then compares what the callables left behind. The
// fixture's callables write to its own members, so its tests begin with zero counts, while the
// other tests build a local bridge. A resolver can be plugged in to answer lookups that no
// registration matches. The recording host registers callables of its own on a bridge and keeps a
// list of the calls they receive.
constexpr const char* kClass = "com/velmora/plumbrook/AppActivity";

// Holds one registered method for each shape under test: no argument, one string, and a float
// result.
class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record of warnings already given lives outside the bridge. Without this reset, a
        // warning given by an earlier test in the same process could stay silent in a test that
        // captures stderr.
        eng::resetWarnOnce();
        bridge.registerMethod(kClass, "hideBannerAd", "()V",
                              eng::HostBridge::VoidFn([this] { ++voidCalls; }));
        bridge.registerMethod(
            kClass, "Toast_Show", "(Ljava/lang/String;)V",
            eng::HostBridge::StringFn([this](const std::string& s) { strings.push_back(s); }));
        bridge.registerMethod(kClass, "getScaleLevel", "()F", eng::HostBridge::FloatFn([this] {
                                  ++floatCalls;
                                  return 0.9f;
                              }));
    }

    eng::HostBridge bridge;
    int voidCalls = 0;
    int floatCalls = 0;
    std::vector<std::string> strings;
};

TEST_F(HostBridgeTest, AMethodIsFoundOnlyByItsExactClassNameAndDescriptor) {
    struct Case {
        const char* className;
        const char* method;
        const char* descriptor;
        bool found;
    };
    // The first three rows are the registered methods. Most of the others change one part of a
    // registered key, so a hit there would show that this part is not compared exactly.
    const Case cases[] = {
        {kClass, "hideBannerAd", "()V", true},
        {kClass, "Toast_Show", "(Ljava/lang/String;)V", true},
        {kClass, "getScaleLevel", "()F", true},
        {"com/velmora/plumbrook/Other", "hideBannerAd", "()V", false},        // class
        {"com.velmora.plumbrook.AppActivity", "hideBannerAd", "()V", false},  // dotted class name
        {kClass, "hidebannerad", "()V", false},                               // name, by case
        {kClass, "hideBannerAd ", "()V", false},                              // trailing space
        {kClass, "hideBannerAd", "()F", false},                               // descriptor
        {kClass, "Toast_Show", "()V", false},  // descriptor of another shape
        {kClass, "getScaleLevel", "()V", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.method + " " + c.descriptor);
        const auto method = bridge.findStaticMethod(c.className, c.method, c.descriptor);
        EXPECT_EQ(method.has_value(), c.found);
        // Rows that expect no match leave the optional empty, so it is tested before it is
        // dereferenced.
        if (method) {
            EXPECT_EQ(method->name(), c.method);
            EXPECT_EQ(method->descriptor(), c.descriptor);
            EXPECT_EQ(method->className(), c.className);
        }
    }
}

TEST_F(HostBridgeTest, EachShapeCallsThroughAndOtherShapesAreIgnored) {
    auto banner = bridge.findStaticMethod(kClass, "hideBannerAd", "()V");
    auto toast = bridge.findStaticMethod(kClass, "Toast_Show", "(Ljava/lang/String;)V");
    auto scale = bridge.findStaticMethod(kClass, "getScaleLevel", "()F");
    // Stops the test here if a lookup failed, because the calls below dereference all three
    // results.
    ASSERT_TRUE(banner && toast && scale);

    banner->callVoid();
    toast->callVoid("Come back tomorrow");
    EXPECT_EQ(scale->callFloat(), std::optional<float>(0.9f));
    EXPECT_EQ(voidCalls, 1);
    EXPECT_EQ(strings, std::vector<std::string>{"Come back tomorrow"});
    EXPECT_EQ(floatCalls, 1);

    // Capturing starts after the correct calls, so the text examined below comes from the
    // wrong-shape calls alone.
    testing::internal::CaptureStderr();
    banner->callVoid("text");
    // Not a float method: no call made, and no made-up 0.
    EXPECT_EQ(banner->callFloat(), std::nullopt);
    toast->callVoid();
    scale->callVoid();
    scale->callVoid();  // the same wrong call again: no second warning
    const std::string err = testing::internal::GetCapturedStderr();
    // The counts still have the values from the correct calls, which shows that none of the five
    // wrong calls reached a callable.
    EXPECT_EQ(voidCalls, 1);
    EXPECT_EQ(strings.size(), 1u);
    EXPECT_EQ(floatCalls, 1);
    // Says what was registered and what was asked.
    const std::string warning = "velmora: host: host method " + std::string(kClass) +
                                ".getScaleLevel()F is registered with a function of shape ()F but "
                                "was called as ()V; no call made";
    EXPECT_NE(err.find(warning), std::string::npos) << err;
    // Searches again from one character past the first hit, so finding nothing means the warning
    // was printed once. If the first search had failed, npos + 1 would wrap to 0 and this check
    // would pass, so the check above is the one that reports a missing warning.
    EXPECT_EQ(err.find(warning, err.find(warning) + 1), std::string::npos) << err;
    EXPECT_NE(err.find("hideBannerAd()V is registered with a function of shape ()V but was "
                       "called as ()F"),
              std::string::npos)
        << err;
}

TEST(HostBridgeLambdaTest, APlainLambdaTakesTheShapeOfItsSignature) {
    eng::HostBridge bridge;
    int calls = 0;
    std::string text;
    bridge.registerMethod(kClass, "moreGames", "()V", [&calls] { ++calls; });
    bridge.registerMethod(kClass, "Toast_Show", "(Ljava/lang/String;)V",
                          [&text](const std::string& s) { text = s; });
    // The literal needs its f suffix: the lambda's return type is deduced from it, and 0.75 would
    // make it double.
    bridge.registerMethod(kClass, "getScaleLevel", "()F", [] { return 0.75f; });
    bridge.findStaticMethod(kClass, "moreGames", "()V")->callVoid();
    bridge.findStaticMethod(kClass, "Toast_Show", "(Ljava/lang/String;)V")->callVoid("hi");
    EXPECT_EQ(bridge.findStaticMethod(kClass, "getScaleLevel", "()F")->callFloat(), 0.75f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text, "hi");
}

// A backend that answers lookups itself, as the JVM does: registrations still win, a lookup it
// cannot answer is skipped, and a float method that could not answer says so.
TEST_F(HostBridgeTest, AResolverAnswersWhatIsNotRegistered) {
    struct Resolver : eng::HostResolver {
        std::vector<std::string> asked;
        std::optional<eng::HostMethod> resolve(std::string_view cls, std::string_view name,
                                               std::string_view descriptor) override {
            // Logged before the name is examined, so lookups that end in nullopt are listed too.
            asked.push_back(std::string(name) + std::string(descriptor));
            if (name == "moreGames")
                return eng::HostMethod(std::string(cls), std::string(name), std::string(descriptor),
                                       eng::HostBridge::VoidFn([] {}));
            // The shape here does match ()F, so the empty result of callFloat comes from the
            // callable itself and not from a refused call.
            if (name == "getThrowingScale")
                return eng::HostMethod(std::string(cls), std::string(name), std::string(descriptor),
                                       eng::HostBridge::FloatFn(
                                           []() -> std::optional<float> { return std::nullopt; }));
            return std::nullopt;
        }
    };
    // The test keeps its own shared pointer so that it can read the list of questions after
    // handing the resolver over.
    auto resolver = std::make_shared<Resolver>();
    bridge.setResolver(resolver);
    EXPECT_TRUE(bridge.findStaticMethod(kClass, "getScaleLevel", "()F"));  // registered
    EXPECT_TRUE(bridge.findStaticMethod(kClass, "moreGames", "()V"));
    EXPECT_FALSE(bridge.findStaticMethod(kClass, "shareApp", "()V"));
    auto throwing = bridge.findStaticMethod(kClass, "getThrowingScale", "()F");
    ASSERT_TRUE(throwing);
    EXPECT_EQ(throwing->callFloat(), std::nullopt);
    // getScaleLevel is absent because its registration answered first. shareApp is present
    // although the resolver had no answer for it.
    EXPECT_EQ(resolver->asked,
              (std::vector<std::string>{"moreGames()V", "shareApp()V", "getThrowingScale()F"}));
    bridge.clear();
    // moreGames was known only through the resolver, so this miss shows that clear() drops the
    // resolver as well as the registrations.
    EXPECT_FALSE(bridge.findStaticMethod(kClass, "moreGames", "()V"));
}

TEST_F(HostBridgeTest, ReplacingAndRemovingMethods) {
    int replaced = 0;
    // Uses the same class, name and descriptor as the fixture's entry, so it takes that entry's
    // place. The old callable's count stays at 0.
    bridge.registerMethod(kClass, "hideBannerAd", "()V",
                          eng::HostBridge::VoidFn([&replaced] { ++replaced; }));
    bridge.findStaticMethod(kClass, "hideBannerAd", "()V")->callVoid();
    EXPECT_EQ(voidCalls, 0);
    EXPECT_EQ(replaced, 1);

    // A method found before the bridge changed stays callable.
    auto kept = bridge.findStaticMethod(kClass, "Toast_Show", "(Ljava/lang/String;)V");
    bridge.unregisterMethod(kClass, "Toast_Show", "(Ljava/lang/String;)V");
    EXPECT_FALSE(bridge.findStaticMethod(kClass, "Toast_Show", "(Ljava/lang/String;)V"));
    kept->callVoid("still here");
    EXPECT_EQ(strings, std::vector<std::string>{"still here"});

    bridge.clear();
    // This method was still registered until clear(), unlike Toast_Show, which was removed on its
    // own above.
    EXPECT_FALSE(bridge.findStaticMethod(kClass, "getScaleLevel", "()F"));
}

TEST(RecordingHostTest, RecordsEveryShapeWithItsArgumentByteForByte) {
    eng::HostBridge bridge;
    eng::RecordingHost host(bridge);
    host.recordMethod(kClass, "hideBannerAd", "()V");
    host.recordMethod(kClass, "SET_GAME_SCREEN_NAME", "(Ljava/lang/String;)V");
    host.recordMethod(kClass, "getScaleLevel", "()F");

    // Mixes ASCII with two three-byte characters and one four-byte character spelled out as raw
    // bytes. Java's modified UTF-8 encodes that last kind differently, so it would expose a
    // conversion that is not exact.
    const std::string screen = "Grandma\u2019sKitchen__Spot_Diff_LevelNo=3 \u221e \xf0\x9f\x8e\x81";
    bridge.findStaticMethod(kClass, "SET_GAME_SCREEN_NAME", "(Ljava/lang/String;)V")
        ->callVoid(screen);
    bridge.findStaticMethod(kClass, "hideBannerAd", "()V")->callVoid();
    // With no result set yet, a recorded float method answers 1.0.
    EXPECT_EQ(bridge.findStaticMethod(kClass, "getScaleLevel", "()F")->callFloat(), 1.0f);
    // The result is chosen by method name alone and takes effect after registration, as the next
    // call shows.
    host.setFloatResult("getScaleLevel", 0.85f);
    EXPECT_EQ(bridge.findStaticMethod(kClass, "getScaleLevel", "()F")->callFloat(), 0.85f);

    const auto calls = host.calls();
    // One string call, one void call and two float calls. The indexing below needs this size,
    // hence the assert.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "SET_GAME_SCREEN_NAME");
    EXPECT_EQ(calls[0].descriptor, "(Ljava/lang/String;)V");
    EXPECT_EQ(calls[0].className, kClass);
    EXPECT_EQ(calls[0].argument, screen);
    EXPECT_EQ(calls[1].method, "hideBannerAd");
    EXPECT_EQ(calls[1].argument, "");
    EXPECT_EQ(host.count("getScaleLevel"), 2);

    // Still four, so calls() left the list in place. takeCalls() returns the list and empties it.
    EXPECT_EQ(host.takeCalls().size(), 4u);
    EXPECT_TRUE(host.calls().empty());
}

TEST(RecordingHostTest, ACallAfterTheHostIsGoneIsHarmless) {
    // The registrations stay in the bridge and share the recorded state: a late call still finds
    // them and is answered from that state.
    eng::HostBridge bridge;
    {
        // The inner scope destroys the host before the first lookup, while the bridge lives on.
        eng::RecordingHost host(bridge);
        host.recordMethod(kClass, "moreGames", "()V");
        host.recordMethod(kClass, "getScaleLevel", "()F");
        host.setFloatResult("getScaleLevel", 0.85f);
    }
    const auto late = bridge.findStaticMethod(kClass, "moreGames", "()V");
    ASSERT_TRUE(late.has_value());
    late->callVoid();
    const auto scale = bridge.findStaticMethod(kClass, "getScaleLevel", "()F");
    ASSERT_TRUE(scale.has_value());
    EXPECT_EQ(scale->callFloat(), 0.85f);
}

TEST(RecordingHostTest, CallsFromTwoThreadsKeepEachThreadsOrder) {
    eng::HostBridge bridge;
    eng::RecordingHost host(bridge);
    host.recordMethod(kClass, "Toast_Show", "(Ljava/lang/String;)V");
    // Being constexpr, it can be read inside the lambda without a capture.
    constexpr int kEach = 500;
    auto caller = [&bridge](const std::string& who) {
        for (int i = 0; i < kEach; ++i) {
            // Looked up again for every call, as the game does.
            auto m = bridge.findStaticMethod(kClass, "Toast_Show", "(Ljava/lang/String;)V");
            // Arguments run from "main:0" to "main:499" and likewise for "host:", so each one
            // names its thread and its place in that thread's order.
            m->callVoid(who + std::to_string(i));
        }
    };
    std::thread main(caller, "main:");
    std::thread hostThread(caller, "host:");
    // Both threads must finish before the list is read. No assertion that could return early
    // stands between starting and joining, since destroying a joinable std::thread ends the
    // program.
    main.join();
    hostThread.join();

    const auto calls = host.calls();
    ASSERT_EQ(calls.size(), 2u * kEach);
    int nextMain = 0;
    int nextHost = 0;
    // The threads may interleave freely, so each prefix has its own counter. The order main:0,
    // host:0, main:1 passes, but main:1 ahead of main:0 fails because "main:0" is expected first.
    for (const auto& c : calls) {
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        if (c.argument.rfind("main:", 0) == 0)
            EXPECT_EQ(c.argument, "main:" + std::to_string(nextMain++));
        else
            EXPECT_EQ(c.argument, "host:" + std::to_string(nextHost++));
    }
    EXPECT_EQ(nextMain, kEach);
    EXPECT_EQ(nextHost, kEach);
}

}  // namespace

// The core inside a real JVM, as on a phone: the host class is Java, loaded by its own class
// loader; the game calls it through the JNI host and it calls back through the seven exported
// natives on Java threads of its own. The game runs on the headless backend. -Xcheck:jni is on,
// and no test may leave a JNI warning behind.
#include <jni.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "android/jni_entry.h"
#include "engine/backend/jni/jni_host.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "game/host/host_calls.h"
#include "game/popups/out_of_lives_popup.h"
#include "game/screens/theme_screen.h"
#include "game/state/shared_state.h"
#include "tests/android/jvm.h"
#include "tests/game/play/play_fixture.h"

namespace {

class JvmHostTest : public PlayTest {
protected:
    void SetUp() override {
        ASSERT_NE(jvm::hostClass(), nullptr);
        ASSERT_NE(velmora_android::jniHost(), nullptr) << "JNI_OnLoad did not find the host class";
        PlayTest::SetUp();
        // Only the JVM answers: no recording host, no registrations.
        eng::hostBridge().clear();
        eng::hostBridge().setResolver(velmora_android::jniHost());
        eng::resetWarnOnce();
        jvm::takeCalls();
        jvm::takeOutput();
    }
    void TearDown() override {
        jvm::callFloatSetter("setScale", 1.0f);
        const std::string printed = jvm::takeOutput();
        EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed;
        EXPECT_EQ(jvm::env()->ExceptionCheck(), JNI_FALSE);
    }
    // A callback made by the host on a new Java thread, waited for.
    static void hostCallsBack(const char* callback) { jvm::callVoid("callbackOnThread", callback); }
    static std::vector<std::string> named(const std::vector<std::string>& calls,
                                          const std::string& method) {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c == method || c.rfind(method + "\t", 0) == 0) out.push_back(c);
        return out;
    }
    // The store as text, to see that nothing in it changed.
    std::vector<std::string> storeDump() {
        std::vector<std::string> out;
        for (const auto& e : driver.store().entries())
            out.push_back(e.key + "=" + std::to_string(static_cast<int>(e.type)) + ":" + e.value);
        return out;
    }
    // Frames run until the node is no longer at its natural height; -1 when it stayed.
    int framesUntilScaled(const eng::Node& node, int limit) {
        for (int i = 0; i <= limit; ++i) {
            if (node.scaleY() != 1.0f) return i;
            driver.frames(1);
        }
        return -1;
    }
    int framesUntilSceneChange(int limit) {
        eng::Scene* before = driver.scene();
        for (int i = 1; i <= limit; ++i) {
            driver.frames(1);
            if (driver.scene() != before) return i;
        }
        return -1;
    }
};

TEST_F(JvmHostTest, ALivesVideoPaysThreeLives) {
    openLevel(1, "Market_", 0, 0);
    tapAt(emptySpot());
    auto popups = childrenOf<OutOfLivesPopup>();
    ASSERT_EQ(popups.size(), 1u);
    tapNode(popups.back()->videoButton());
    EXPECT_EQ(named(jvm::takeCalls(), "callRewardedVideo").size(), 1u);
    hostCallsBack("callCppMethod");
    EXPECT_EQ(lives(), 3);
    EXPECT_EQ(hints(), 0);
    driver.frames(1);
}

// The host's SDKs call back on threads of their own, many at once: each of the seven from 16 Java
// threads released together, 10,000 times each. The one video asked for is paid once.
TEST_F(JvmHostTest, EveryCallbackFromSixteenThreadsAtOncePaysTheVideoOnce) {
    openLevel(1, "Market_", 0, 0);
    tapAt(emptySpot());
    auto popups = childrenOf<OutOfLivesPopup>();
    ASSERT_EQ(popups.size(), 1u);
    tapNode(popups.back()->videoButton());
    ASSERT_EQ(named(jvm::takeCalls(), "callRewardedVideo").size(), 1u);
    for (const char* name : {"callCppMethod", "AppRated", "IsBannerAdLoaded", "TimerStart",
                             "KeybackCalled", "LevelScreenCalled", "NextLevelCalled"})
        jvm::callbackFromThreads(name, 16, 10000);
    EXPECT_EQ(lives(), 3);
    EXPECT_EQ(hints(), 0);
    EXPECT_TRUE(storeBool("Rate_Once"));
    driver.frames(1);
}

TEST_F(JvmHostTest, ASkipVideoOpensTheNextLevelAboutASecondLater) {
    openLevel(4, "Market_");
    tapNode(play()->skipLevelMenu()->item());
    EXPECT_EQ(named(jvm::takeCalls(), "callRewardedVideo").size(), 1u);
    Spot_Diff* before = play();
    hostCallsBack("callCppMethod");
    // Paid at once; the level number moves on the main thread, with the scene.
    EXPECT_EQ(storeInt("Market_level_open[5]"), 2);
    const int frames = framesUntilSceneChange(120);
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 62);
    driver.advance(0.5);
    ASSERT_NE(play(), nullptr);
    EXPECT_NE(play(), before);
    EXPECT_EQ(Level_no, 5);
    // The new level named itself to the host.
    EXPECT_EQ(named(jvm::takeCalls(), "SET_GAME_SCREEN_NAME"),
              std::vector<std::string>{"SET_GAME_SCREEN_NAME\tMarket__Spot_Diff_LevelNo=5"});
}

TEST_F(JvmHostTest, TheRatingDialogAndTheRatingReport) {
    openLevel(3, "Market_");
    findAll();
    driver.advance(1.5);
    EXPECT_EQ(named(jvm::takeCalls(), "showRatingBarDialog").size(), 1u);
    EXPECT_FALSE(storeBool("Rate_Once"));
    hostCallsBack("AppRated");
    EXPECT_TRUE(storeBool("Rate_Once"));
}

TEST_F(JvmHostTest, TheThemeScreenTakesTheScaleTheHostReports) {
    jvm::callFloatSetter("setScale", 0.9f);
    eng::Director::get().replaceScene(Theme_Screen::createScene());
    driver.frames(1);
    auto* screen = dynamic_cast<Theme_Screen*>(driver.layer());
    ASSERT_NE(screen, nullptr);
    EXPECT_LE(framesUntilScaled(*screen, 10), 5);
    EXPECT_FLOAT_EQ(scale_view, 0.9f);
    EXPECT_FLOAT_EQ(screen->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(screen->scaleY(), 0.9f);
    // Asked until it answered, then no more.
    const auto asked = named(jvm::takeCalls(), "getScaleLevel").size();
    EXPECT_GE(asked, 1u);
    driver.frames(10);
    EXPECT_TRUE(named(jvm::takeCalls(), "getScaleLevel").empty());
}

TEST_F(JvmHostTest, AHostMethodThatThrowsLeavesTheGameRunning) {
    jvm::callVoid("setThrowing", "SET_GAME_SCREEN_NAME", true);
    jvm::callVoid("setThrowing", "getScaleLevel", true);
    testing::internal::CaptureStderr();
    Spot_Diff* scene = openLevel(2, "Market_");
    ASSERT_NE(scene, nullptr);
    eng::Director::get().replaceScene(Theme_Screen::createScene());
    driver.frames(30);
    const std::string err = testing::internal::GetCapturedStderr();
    jvm::callVoid("setThrowing", "SET_GAME_SCREEN_NAME", false);
    jvm::callVoid("setThrowing", "getScaleLevel", false);

    // The throwing float call answered nothing: the scale stays, the screen is not flattened.
    auto* screen = dynamic_cast<Theme_Screen*>(driver.layer());
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(scale_view, 1.0f);
    EXPECT_FLOAT_EQ(screen->scaleY(), 1.0f);
    EXPECT_GE(named(jvm::takeCalls(), "getScaleLevel").size(), 20u);
    // One warning each, however often the method threw.
    const std::string thrown =
        "com/velmora/plumbrook/AppActivity.getScaleLevel()F threw "
        "java.lang.IllegalStateException: getScaleLevel failed on the host";
    EXPECT_NE(err.find(thrown), std::string::npos) << err;
    EXPECT_EQ(err.find(thrown, err.find(thrown) + 1), std::string::npos) << err;
    EXPECT_NE(err.find("SET_GAME_SCREEN_NAME(Ljava/lang/String;)V threw "
                       "java.lang.IllegalStateException"),
              std::string::npos)
        << err;
    // And the game goes on with the host answering again.
    jvm::callFloatSetter("setScale", 0.9f);
    EXPECT_LE(framesUntilScaled(*screen, 10), 5);
    EXPECT_FLOAT_EQ(screen->scaleY(), 0.9f);
}

TEST_F(JvmHostTest, TextArrivesInJavaIntact) {
    // A theme prefix with U+2019 and an emoji argument: both beyond what "modified UTF-8" keeps.
    openLevel(2, "Grandma\u2019sKitchen_");
    const auto names = named(jvm::takeCalls(), "SET_GAME_SCREEN_NAME");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "SET_GAME_SCREEN_NAME\tGrandma\u2019sKitchen__Spot_Diff_LevelNo=2");
    HostCalls::SET_GAME_SCREEN_NAME("Grandma\u2019s");
    EXPECT_EQ(jvm::callString("lastArgumentCodePoints"), "47 72 61 6e 64 6d 61 2019 73");

    HostCalls::Toast_Show("Gift \xF0\x9F\x8E\x81 today");
    EXPECT_EQ(jvm::callString("lastArgumentCodePoints"), "47 69 66 74 20 1f381 20 74 6f 64 61 79");
    // A NUL inside and a malformed byte: the text goes on past both.
    HostCalls::Toast_Show(std::string("a\0b\xFFz", 5));
    EXPECT_EQ(jvm::callString("lastArgumentCodePoints"), "61 0 62 fffd 7a");
}

TEST_F(JvmHostTest, EveryCallbackFromAJavaThread) {
    openLevel(1, "Market_", 2, 0);
    jvm::takeCalls();  // what the level told the host as it opened
    Is_WrongTap_Over_Reward = false;
    Is_Get_Hints_Inapp_Reward = true;
    Is_Skip_Level_Reward = false;
    hostCallsBack("callCppMethod");
    EXPECT_EQ(hints(), 3);
    hostCallsBack("AppRated");
    EXPECT_TRUE(storeBool("Rate_Once"));

    // The other five are accepted and change nothing.
    const auto before = storeDump();
    Spot_Diff* scene = play();
    Is_WrongTap_Over_Reward = true;
    for (const char* cb : {"IsBannerAdLoaded", "TimerStart", "KeybackCalled", "LevelScreenCalled",
                           "NextLevelCalled"})
        hostCallsBack(cb);
    driver.advance(1.5);
    EXPECT_EQ(storeDump(), before);
    EXPECT_EQ(play(), scene);
    EXPECT_TRUE(Is_WrongTap_Over_Reward);
    EXPECT_EQ(lives(), 2);
    EXPECT_EQ(jvm::takeCalls(), std::vector<std::string>{});
    // callCppMethod with no flag left: nothing.
    Is_WrongTap_Over_Reward = false;
    Is_Get_Hints_Inapp_Reward = false;
    hostCallsBack("callCppMethod");
    EXPECT_EQ(storeDump(), before);
}

TEST_F(JvmHostTest, ARatingBeforeTheStoreIsOpenLandsInTheStore) {
    // As at an app's start: the activity loaded the core and reports a rating before the game
    // has opened its store.
    eng::holdStoreWorkUntilSet();
    hostCallsBack("AppRated");
    EXPECT_FALSE(storeBool("Rate_Once"));
    ASSERT_TRUE(relaunchGame());  // opens the store again, as the app's start does
    EXPECT_TRUE(storeBool("Rate_Once"));
    eng::hostBridge().setResolver(velmora_android::jniHost());
}

TEST_F(JvmHostTest, AThreadTheCoreStartedIsAttachedWhileItLivesAndDetachedAfter) {
    std::promise<void> called;
    std::promise<void> release;
    std::thread worker([&] {
        HostCalls::moreGames();
        called.set_value();
        release.get_future().wait();
    });
    called.get_future().wait();
    EXPECT_EQ(jvm::callInt("threadsNamed", "velmora-native"), 1);
    release.set_value();
    worker.join();
    EXPECT_EQ(jvm::callInt("threadsNamed", "velmora-native"), 0);
    // Its call went through: the host class was resolved on the loading thread, not looked for
    // with the worker's system class loader.
    EXPECT_EQ(jvm::takeCalls(), std::vector<std::string>{"moreGames"});
}

TEST_F(JvmHostTest, MethodsTheHostLacksAreSkipped) {
    struct Case {
        const char* cls;
        const char* name;
        const char* descriptor;
    };
    const Case cases[] = {
        {HostCalls::kHostClass, "noSuchMethod", "()V"},
        {HostCalls::kHostClass, "moreGames", "(I)V"},  // the name, not the descriptor
        {"com/velmora/plumbrook/Other", "moreGames", "()V"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(eng::hostBridge().findStaticMethod(c.cls, c.name, c.descriptor)) << c.name;
    // Found, but of a shape nothing in the core can call.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(eng::hostBridge().findStaticMethod(HostCalls::kHostClass, "takeCalls",
                                                    "()[Ljava/lang/String;"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot call"), std::string::npos) << err;
    EXPECT_TRUE(jvm::takeCalls().empty());
}

}  // namespace

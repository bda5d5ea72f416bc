// Every outgoing host call by name and descriptor, string arguments intact, and missing or
// mismatched methods skipped.
#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "game/host/host_calls.h"
#include "game/state/shared_state.h"
#include "tests/game/support/game_test.h"

namespace {

// Checks the outgoing half of the host interface against a table in which each row pairs a
// callable with the method name, descriptor and string argument the host must receive. One test
// runs the rows and reads the recorded calls; others empty or alter the bridge's registrations to
// show that a lookup needs class, name and descriptor to match and is repeated on each call. The
// rest follow scale_view, the shared value that getScale_View writes from the host's answer and
// leaves alone when the lookup fails or the answer is out of range.
struct Operation {
    const char* name;
    std::function<void()> call;
    const char* method;
    const char* descriptor;
    const char* argument;
};

// The function's name and the host's method name are separate columns because they can differ:
// hint_rewarded reaches callRewardedVideo, and game1_link reaches Game_1_clicked.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> table = {
        {"hideBannerAd", HostCalls::hideBannerAd, "hideBannerAd", "()V", ""},
        {"Hide_RectAngleBannerAd", HostCalls::Hide_RectAngleBannerAd, "hide_RectAngle_BannerAd",
         "()V", ""},
        {"keybackNativeAdDialog", HostCalls::keybackNativeAdDialog, "keybackNativeAdDialog", "()V",
         ""},
        {"exitDialog", HostCalls::exitDialog, "extiDialog", "()V", ""},
        {"showRatingBarDialog", HostCalls::showRatingBarDialog, "showRatingBarDialog", "()V", ""},
        {"hint_rewarded", HostCalls::hint_rewarded, "callRewardedVideo", "()V", ""},
        {"getScale_View", HostCalls::getScale_View, "getScaleLevel", "()F", ""},
        {"Toast_Show",
         [] {
             // The multi-byte UTF-8 sequences show that text beyond ASCII arrives byte for byte. A
             // hex escape swallows every hex digit that follows it, so keep a character other than
             // 0-9 or a-f straight after each sequence.
             HostCalls::Toast_Show(
                 "Come back tomorrow \xE2\x80\x94 \xC3\xA9t\xC3\xA9 \xE2\x88\x9E");
         },
         "Toast_Show", "(Ljava/lang/String;)V",
         "Come back tomorrow \xE2\x80\x94 \xC3\xA9t\xC3\xA9 \xE2\x88\x9E"},
        {"SET_GAME_SCREEN_NAME",
         [] {
             HostCalls::SET_GAME_SCREEN_NAME("Grandma\xE2\x80\x99sKitchen__Spot_Diff_LevelNo=7");
         },
         "SET_GAME_SCREEN_NAME", "(Ljava/lang/String;)V",
         "Grandma\xE2\x80\x99sKitchen__Spot_Diff_LevelNo=7"},
        {"SET_GAME_ANALITICS_METHOD",
         [] { HostCalls::SET_GAME_ANALITICS_METHOD("Daily Reward Claimed"); },
         "SET_GAME_ANALITICS_METHOD", "(Ljava/lang/String;)V", "Daily Reward Claimed"},
        {"isDataConnection", HostCalls::isDataConnection, "isDataConnection", "()V", ""},
        {"moreGames", HostCalls::moreGames, "moreGames", "()V", ""},
        {"shareApp", HostCalls::shareApp, "shareApp", "()V", ""},
        {"game1_link", HostCalls::game1_link, "Game_1_clicked", "()V", ""},
        {"game2_link", HostCalls::game2_link, "Game_2_clicked", "()V", ""},
        {"game3_link", HostCalls::game3_link, "Game_3_clicked", "()V", ""},
        {"game4_link", HostCalls::game4_link, "Game_4_clicked", "()V", ""},
    };
    return table;
}

class HostCallsTest : public GameTest {};

TEST_F(HostCallsTest, EveryOperationCallsItsHostMethod) {
    for (const Operation& op : operations()) {
        // Emptied for each row, so that the size check below counts this row's calls alone.
        clearHostCalls();
        op.call();
        const auto calls = hostCalls();
        // Must be an ASSERT: calls[0] is read next and would be out of bounds on an empty list.
        ASSERT_EQ(calls.size(), 1u) << op.name;
        EXPECT_EQ(calls[0].className, "com/velmora/plumbrook/AppActivity") << op.name;
        EXPECT_EQ(calls[0].method, op.method) << op.name;
        EXPECT_EQ(calls[0].descriptor, op.descriptor) << op.name;
        EXPECT_EQ(calls[0].argument, op.argument) << op.name;
    }
    // The fixture's host is the same table.
    ASSERT_EQ(hostMethodTable().size(), operations().size());
}

TEST_F(HostCallsTest, MissingMethodsAreSkipped) {
    eng::hostBridge().clear();
    // Differs from the 1.0 that an untouched scale holds in the next test, so a reset to that
    // value would show as well.
    scale_view = 0.8f;
    for (const Operation& op : operations()) op.call();
    EXPECT_TRUE(hostCalls().empty());
    // A failed lookup leaves the reported scale alone.
    EXPECT_FLOAT_EQ(scale_view, 0.8f);
}

TEST_F(HostCallsTest, LookupNeedsNameAndDescriptorTogether) {
    eng::hostBridge().clear();
    int wrongShapeCalls = 0;
    // Right names, other descriptors: never called.
    eng::hostBridge().registerMethod(HostCalls::kHostClass, "hideBannerAd", "()Z",
                                     [&] { ++wrongShapeCalls; });
    eng::hostBridge().registerMethod(HostCalls::kHostClass, "Toast_Show",
                                     "(Ljava/lang/CharSequence;)V",
                                     [&](const std::string&) { ++wrongShapeCalls; });
    // FloatFn states that this callback answers a float. A bare lambda with a return value would
    // also convert to a callable returning nothing.
    eng::hostBridge().registerMethod(HostCalls::kHostClass, "getScaleLevel", "()D",
                                     eng::HostBridge::FloatFn([&] {
                                         ++wrongShapeCalls;
                                         // Unlike the 1.0 expected at the end, so a wrong match
                                         // would show in the scale as well as in the counter.
                                         return 0.5f;
                                     }));
    // Right method, another class.
    eng::hostBridge().registerMethod("com/velmora/plumbrook/Other", "shareApp", "()V",
                                     [&] { ++wrongShapeCalls; });
    HostCalls::hideBannerAd();
    HostCalls::Toast_Show("x");
    HostCalls::getScale_View();
    HostCalls::shareApp();
    EXPECT_EQ(wrongShapeCalls, 0);
    EXPECT_FLOAT_EQ(scale_view, 1.0f);
}

TEST_F(HostCallsTest, GetScaleViewStoresTheHostAnswer) {
    host.setFloatResult("getScaleLevel", 0.9f);
    HostCalls::getScale_View();
    EXPECT_FLOAT_EQ(scale_view, 0.9f);
    // Only the call changes it.
    removeHostMethod("getScaleLevel");
    // The lookup now fails, and the 0.9 from the earlier answer has to survive it.
    HostCalls::getScale_View();
    EXPECT_FLOAT_EQ(scale_view, 0.9f);
}

// An answer that would flatten, mirror, blank or overflow the theme screen is not taken: the last
// good scale stays, and each odd answer is warned about once, saying what came.
TEST_F(HostCallsTest, AViewScaleOutsideZeroToFourKeepsTheLastGoodOne) {
    struct Case {
        float answer;
        const char* shown;  // in the warning; nullptr: taken
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The accepted range is above 0 up to and including 4: 1e-30 and 4.0 are taken, 0 and 4.0001
    // are not. Two rows constrain how a repeated answer is recognised: NaN never equals itself,
    // yet its second call must be silent, and -0 equals 0, yet following it must still give a
    // warning of its own.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {inf, "inf"},
        {-inf, "-inf"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {-1.0f, "-1"},
        {3e38f, "3e+38"},
        {10.0f, "10"},
        {4.0001f, "4.0001"},
        {4.0f, nullptr},
        {1e-30f, nullptr},
        {0.9f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown ? c.shown : "taken");
        // Restored for each case, since a taken answer would otherwise become the last good scale
        // of the next.
        scale_view = 0.8f;
        host.setFloatResult("getScaleLevel", c.answer);
        testing::internal::CaptureStderr();
        HostCalls::getScale_View();
        HostCalls::getScale_View();  // asked again every frame: said once
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.shown) {
            EXPECT_FLOAT_EQ(scale_view, 0.8f);
            // The words on both sides pin the whole number: "view scale 0 is not" cannot match a
            // warning about -0 or 10.
            EXPECT_NE(err.find(std::string("view scale ") + c.shown + " is not"), std::string::npos)
                << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            // Compared exactly, because a taken answer is stored unrounded, even one as small as
            // 1e-30.
            EXPECT_EQ(scale_view.load(), c.answer);
            EXPECT_EQ(err, "");
        }
    }
}

TEST_F(HostCallsTest, EachCallLooksTheMethodUpAgain) {
    HostCalls::moreGames();
    removeHostMethod("moreGames");
    HostCalls::moreGames();
    int later = 0;
    eng::hostBridge().registerMethod(HostCalls::kHostClass, "moreGames", "()V", [&] { ++later; });
    HostCalls::moreGames();
    // Only the first call is recorded: the second finds no method, and the third reaches the new
    // callback, which counts in later instead.
    EXPECT_EQ(hostCallCount("moreGames"), 1);
    EXPECT_EQ(later, 1);
}

}  // namespace

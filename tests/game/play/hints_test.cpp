// Hints: spending one on the first unfound object, the get-hints popup, and the counters.
#include <gtest/gtest.h>

#include "engine/scene/label.h"
#include "engine/scene/particle_system.h"
#include "game/popups/get_hints_popup.h"
#include "tests/game/play/play_fixture.h"

namespace {

// Drives the hint button and checks what a hint costs, which object it points at and how the
// counters show it. Levels are opened with chosen lives and hints, hint() taps the button, and the
// tests then read the stored count, the labels, the sounds and the particle effects under the zoom
// node. Sounds are cleared after the level opens, so only those of the hint tap are compared.
class HintsTest : public PlayTest {
protected:
    void hint() { tapNode(play()->hintMenu()->item()); }
    // Looks at direct children only, which is enough because a hint effect hangs straight from the
    // zoom node.
    std::vector<eng::ParticleSystem*> effectsIn(eng::Node* parent) const {
        std::vector<eng::ParticleSystem*> out;
        for (eng::Node* n : parent->children())
            if (auto* p = dynamic_cast<eng::ParticleSystem*>(n)) out.push_back(p);
        return out;
    }
};

TEST_F(HintsTest, NoHintsOpensTheGetHintsPopupAndChangesNothingElse) {
    Spot_Diff* scene = openLevel(1, "Market_", 5, 0);
    driver.audio().clear();
    hint();
    ASSERT_EQ(childrenOf<GetHintsPopup>().size(), 1u);
    EXPECT_EQ(childrenOf<GetHintsPopup>()[0]->localZOrder(), 1000000);
    EXPECT_EQ(hints(), 0);
    EXPECT_TRUE(effectsIn(scene->zoom()).empty());
    EXPECT_TRUE(effects().empty());
}

TEST_F(HintsTest, HintGoesToTheFirstUnfoundObject) {
    const struct {
        const char* name;
        // With only object 2 found the target is 1, so the search restarts at the lowest number
        // rather than going on from the last find.
        std::vector<int> foundFirst;
        int target;
    } cases[] = {{"none found", {}, 1}, {"1 and 2 found", {1, 2}, 3}, {"2 found", {2}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spot_Diff* scene = openLevel(1, "Market_", 5, 1);
        for (int k : c.foundFirst) findObject(k);
        hint();
        EXPECT_EQ(hints(), 0);
        EXPECT_EQ(scene->hintLabel()->string(), "0 ");
        eng::ParticleSystem* effect = scene->hintEffect(c.target);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->parent(), scene->zoom());
        EXPECT_EQ(effect->localZOrder(), 10000);
        EXPECT_EQ(effect->position(), scene->object(c.target)->position());
        EXPECT_FLOAT_EQ(effect->duration(), 1.0f);
        // Still to be tapped: the hint finds nothing by itself.
        EXPECT_EQ(scene->object(c.target)->tag(), Spot_Diff::kUnfoundTag);
    }
}

TEST_F(HintsTest, ASpentHintIsSavedBeforeTheProcessCanEnd) {
    // Killed right after a hint, the player must not get it back.
    openLevel(1, "Market_", 5, 2);
    hint();
    ASSERT_TRUE(relaunchGame());
    EXPECT_EQ(hints(), 1);
}

// A target stays unfound until it is tapped, so the second hint picks object 1 again: 5 hints
// become 3. hintEffect(1) then gives the newer effect while the first one still plays.
TEST_F(HintsTest, TwoHintsOnOneObjectCostTwoAndLeaveTwoEffects) {
    Spot_Diff* scene = openLevel(1, "Market_", 5, 5);
    hint();
    eng::ParticleSystem* first = scene->hintEffect(1);
    hint();
    EXPECT_EQ(hints(), 3);
    EXPECT_NE(scene->hintEffect(1), first);
    EXPECT_EQ(effectsIn(scene->zoom()).size(), 2u);
}

// With no unfound object left there is no target, so the count stays at 4 and no sound plays.
TEST_F(HintsTest, AllFoundSpendsNothing) {
    Spot_Diff* scene = openLevel(1, "Market_", 5, 4);
    findAll();
    driver.audio().clear();
    // The level-end panel is not open yet; the hint button still takes the tap.
    ASSERT_FLOAT_EQ(scene->pausePanel()->scaleX(), 0.0f);
    hint();
    EXPECT_EQ(hints(), 4);
    EXPECT_TRUE(effects().empty());
}

TEST_F(HintsTest, HintSoundPlaysWithEffectsOff) {
    openLevel(1, "Market_", 5, 2);
    setEffects(false);
    driver.audio().clear();
    hint();
    EXPECT_EQ(effects(), std::vector<std::string>{"Tap.mp3"});
}

// The switch to the infinity sign lies between 10000 and 10001, for hints and lives alike. Digits
// carry a trailing space and size 40, the sign has size 80.
TEST_F(HintsTest, CountsFromTenThousandAndOneShowInfinity) {
    const struct {
        int hints, lives;
        std::string hintText, livesText;
        float hintSize, livesSize;
    } cases[] = {
        {10001, 10001, "\u221e", "\u221e", 80, 80},
        {10000, 10000, "10000 ", "10000 ", 40, 40},
        {0, 5, "0 ", "5 ", 40, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hints);
        Spot_Diff* scene = openLevel(1, "Market_", c.lives, c.hints);
        EXPECT_EQ(scene->hintLabel()->string(), c.hintText);
        EXPECT_FLOAT_EQ(scene->hintLabel()->fontSize(), c.hintSize);
        EXPECT_EQ(scene->livesLabel()->string(), c.livesText);
        EXPECT_FLOAT_EQ(scene->livesLabel()->fontSize(), c.livesSize);
    }
}

// Spending one of 10001 hints brings back digits, but the label keeps the size it had for the
// sign. A level opened with 10000 hints shows the same text at size 40.
TEST_F(HintsTest, DigitsStayAtSizeEightyAfterInfinity) {
    Spot_Diff* scene = openLevel(1, "Market_", 5, 10001);
    hint();
    driver.frames(1);
    EXPECT_EQ(hints(), 10000);
    EXPECT_EQ(scene->hintLabel()->string(), "10000 ");
    EXPECT_FLOAT_EQ(scene->hintLabel()->fontSize(), 80);
}

// The values are written straight to the store, past the scene, and one frame is enough for both
// labels to pick them up.
TEST_F(HintsTest, CountersFollowTheStoreEveryFrame) {
    Spot_Diff* scene = openLevel(1, "Market_", 5, 0);
    driver.store().setInt("no_of_hint", 3);
    driver.store().setInt("Wrong_Spot_Time", 8);
    driver.frames(1);
    EXPECT_EQ(scene->hintLabel()->string(), "3 ");
    EXPECT_EQ(scene->livesLabel()->string(), "8 ");
}

}  // namespace

// Warnings: the line format, silencing per category, once-only warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/log.h"

namespace {

// Silencing and the once-only memory outlive a test, so both are put back here even when a test
// fails half-way. The list in TearDown names each category by hand: one left out would stay
// silenced for the tests that follow.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetWarnOnce(); }
    void TearDown() override {
        for (auto c : {eng::LogCategory::General, eng::LogCategory::Assets, eng::LogCategory::Store,
                       eng::LogCategory::Audio, eng::LogCategory::Host, eng::LogCategory::Particles,
                       eng::LogCategory::Script})
            eng::setWarningsSilenced(c, false);
        eng::resetWarnOnce();
    }
};

TEST_F(LogTest, EachCategoryPrintsItsNameAndCanBeSilencedAlone) {
    struct Case {
        eng::LogCategory category;
        const char* line;
    };
    // Each row holds the whole expected line, prefix and newline included, because the unsilenced
    // output is compared for equality.
    const Case cases[] = {
        {eng::LogCategory::General, "velmora: general: m\n"},
        {eng::LogCategory::Assets, "velmora: assets: m\n"},
        {eng::LogCategory::Store, "velmora: store: m\n"},
        {eng::LogCategory::Audio, "velmora: audio: m\n"},
        {eng::LogCategory::Host, "velmora: host: m\n"},
        {eng::LogCategory::Particles, "velmora: particles: m\n"},
        {eng::LogCategory::Script, "velmora: script: m\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStderr();
        eng::logWarning(c.category, "m");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);

        eng::setWarningsSilenced(c.category, true);
        testing::internal::CaptureStderr();
        eng::logWarning(c.category, "m");
        // The second warning must go to a category that is not silenced. That is Audio, except in
        // Audio's own row, where Assets takes its place.
        eng::logWarning(c.category == eng::LogCategory::Audio ? eng::LogCategory::Assets
                                                              : eng::LogCategory::Audio,
                        "other");
        const std::string err = testing::internal::GetCapturedStderr();
        // Standard error now holds the other category's line, so the check looks for the missing
        // line instead of expecting empty output.
        EXPECT_EQ(err.find(c.line), std::string::npos);
        EXPECT_NE(err.find("other"), std::string::npos);
        eng::setWarningsSilenced(c.category, false);
    }
}

TEST_F(LogTest, WarnOncePrintsOncePerKeyAndCategory) {
    testing::internal::CaptureStderr();
    eng::warnOnce(eng::LogCategory::Assets, "a.webp", "cannot find a.webp");
    eng::warnOnce(eng::LogCategory::Assets, "a.webp", "cannot find a.webp");
    eng::warnOnce(eng::LogCategory::Audio, "a.webp", "audio a.webp");  // same key, other category
    eng::warnOnce(eng::LogCategory::Assets, "b.webp", "cannot find b.webp");
    // Four calls give three lines: only the second call repeats both category and key.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "velmora: assets: cannot find a.webp\nvelmora: audio: audio a.webp\nvelmora: assets: "
              "cannot find b.webp\n");

    // A silenced warning still counts as given.
    eng::setWarningsSilenced(eng::LogCategory::Assets, true);
    // Nothing is printed here, but the key is recorded, so the same call after silencing ends must
    // stay quiet too.
    eng::warnOnce(eng::LogCategory::Assets, "c.webp", "cannot find c.webp");
    eng::setWarningsSilenced(eng::LogCategory::Assets, false);
    testing::internal::CaptureStderr();
    eng::warnOnce(eng::LogCategory::Assets, "c.webp", "cannot find c.webp");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    eng::resetWarnOnce();
    testing::internal::CaptureStderr();
    // The text differs from the first a.webp warning, but the key decides. This line prints only
    // because the reset above forgot the key.
    eng::warnOnce(eng::LogCategory::Assets, "a.webp", "again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "velmora: assets: again\n");
}

// A phone sends warnings to its system log: the sink gets each line instead of standard error,
// silencing still holds, and no sink puts standard error back.
TEST_F(LogTest, ASinkTakesTheLinesInsteadOfStandardError) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it has to be removed before this test
    // returns; TearDown does not do it.
    eng::setLogSink([&lines](eng::LogCategory category, const std::string& message) {
        lines.push_back(std::string(eng::logCategoryName(category)) + "|" + message);
    });
    testing::internal::CaptureStderr();
    eng::logWarning(eng::LogCategory::Host, "host class not found");
    eng::setWarningsSilenced(eng::LogCategory::Audio, true);
    eng::logWarning(eng::LogCategory::Audio, "silenced");
    eng::setWarningsSilenced(eng::LogCategory::Audio, false);
    eng::setLogSink(nullptr);
    eng::logWarning(eng::LogCategory::Store, "back on stderr");
    // Standard error was captured from before the first warning, so this also proves that the Host
    // line did not go to both places.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "velmora: store: back on stderr\n");
    // The sink gets the bare message, without the "velmora: host: " prefix or the newline. The
    // silenced Audio warning never reaches it.
    EXPECT_EQ(lines, std::vector<std::string>{"host|host class not found"});
}

}  // namespace

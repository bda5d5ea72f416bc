// The desktop's choices from its environment: the language its locale asks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "desktop/paths.h"

namespace {

// Sets the three locale variables case by case and checks the language code localeLanguage derives
// from them, such as "fr" from "fr_FR.UTF-8" and "en" from "C".
TEST(DesktopLocaleTest, LcAllThenLcMessagesThenLangAndAnEmptyOneIsUnset) {
    const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    const struct {
        const char* values[3];  // nullptr: unset
        const char* language;
    } cases[] = {
        {{"fr_FR.UTF-8", nullptr, "de_DE"}, "fr"},
        {{"fr_FR.UTF-8", "ja_JP", "de_DE"}, "fr"},
        {{"", "ja_JP", "de"}, "ja"},
        {{nullptr, nullptr, "C"}, "en"},
    };
    // Copied as strings because setenv may invalidate getenv's pointer; an empty optional marks a
    // variable that was unset, as distinct from one set to "".
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i)
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        for (int i = 0; i < 3; ++i) {
            if (c.values[i])
                ::setenv(names[i], c.values[i], 1);
            else
                ::unsetenv(names[i]);
        }
        // EXPECT, not ASSERT: a failed case must still reach the loop below that restores the
        // environment.
        EXPECT_EQ(desktop::localeLanguage(), c.language);
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            ::setenv(names[i], saved[i]->c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}

}  // namespace

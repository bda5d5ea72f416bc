// The thirty-day run of the daily challenge in the real program's script mode
// (data/thirty_days.txt): day by day with advance-clock, the three daily levels on some days, one
// or two on others, none on the rest. At the end the stored progress must be what was played and
// the calendar's pictures must follow the stored progress.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/asset_paths.h"
#include "engine/render/image.h"
#include "run_program.h"

namespace {

constexpr const char* kNow = "1800000000";
constexpr int kDays = 30;

// Levels played per day in the script; the rest of the days are skipped. Day 15's third level is
// finished after the day boundary and still counts for day 15.
const std::map<int, int> kPlayed = {{1, 3},  {2, 3},  {4, 3},  {5, 1},  {7, 3},  {8, 2}, {10, 3},
                                    {12, 2}, {15, 3}, {20, 3}, {22, 1}, {29, 3}, {30, 3}};

enum class Look { Today, Completed, Missed, Future, Unknown };

const char* name(Look look) {
    switch (look) {
        case Look::Today: return "today";
        case Look::Completed: return "completed";
        case Look::Missed: return "missed";
        case Look::Future: return "future";
        case Look::Unknown: break;
    }
    return "unknown";
}

// The day pictures differ in their body colour: yellow (today), green (completed), grey
// (missed), blue (future).
Look lookOf(int r, int g, int b) {
    auto near = [](int a, int c) { return a - c < 12 && c - a < 12; };
    if (near(r, g) && near(g, b)) return Look::Missed;
    if (g > r + 20 && g > b + 20) return Look::Completed;
    if (b > r + 40) return Look::Future;
    if (r > b + 60 && g > b + 40) return Look::Today;
    return Look::Unknown;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ThirtyDays : public ::testing::Test {
protected:
    void SetUp() override {
        pack_ = e2e::assetPack();
        ASSERT_FALSE(pack_.empty())
            << "no asset pack in " << VELMORA_ASSET_DIR << " (cmake --build build --target assets)";
    }

    // The script with its screenshot written into the test's directory.
    std::string scriptInTempDir() const {
        const std::string text =
            readFile(std::string(VELMORA_SOURCE_DIR) + "/tests/e2e/data/thirty_days.txt");
        if (text.empty()) return {};
        std::istringstream in(text);
        std::string out;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("screenshot ", 0) == 0)
                line = "screenshot " + dir_.path() + "/" + line.substr(11);
            out += line + "\n";
        }
        return dir_.write("thirty_days.txt", out);
    }

    std::string pack_;
    e2e::TempDir dir_;
};

TEST_F(ThirtyDays, StoredProgressAndTheCalendarFollowWhatWasPlayed) {
    const std::string script = scriptInTempDir();
    ASSERT_FALSE(script.empty()) << "cannot read tests/e2e/data/thirty_days.txt";
    const e2e::ProgramResult r =
        e2e::runVelmora({"--assets", pack_, "--data-dir", dir_.path() + "/data", "--reset", "--now",
                         kNow, "--headless", "--script", script});
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitStatus, 0) << r.err;

    // "scene", then the store ("key\ttype\tvalue"), then the host calls ("method\targument").
    std::istringstream out(r.out);
    std::string scene;
    std::getline(out, scene);
    EXPECT_EQ(scene, "Main_Screen") << "today's levels are done, so the day button starts nothing";
    std::map<std::string, std::string> store;
    std::vector<std::string> toasts;
    for (std::string line; std::getline(out, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        if (cells.size() == 3) store[cells[0]] = cells[2];
        if (cells.size() == 2 && cells[0] == "Toast_Show") toasts.push_back(cells[1]);
    }
    auto stored = [&](const std::string& key) {
        auto it = store.find(key);
        return it == store.end() ? std::string("(absent)") : it->second;
    };

    // What was played is what is stored.
    for (int d = 1; d <= kDays; ++d) {
        const int played = kPlayed.count(d) ? kPlayed.at(d) : 0;
        EXPECT_EQ(stored("LoadingBarVALUE_" + std::to_string(d)),
                  played ? std::to_string(33 * played) : "(absent)")
            << "day " << d << " (taps that miss? after a change of the daily layout table run "
            << "tests/e2e/data/make_thirty_days.py again)";
        for (int k = 0; k < 3; ++k) {
            const int level = 3 * d - 2 + k;
            EXPECT_EQ(stored("IS_DailyChallenge_LEVEL_Completed_" + std::to_string(level)),
                      k < played ? "true" : "(absent)")
                << "daily level " << level;
        }
    }
    // Daily rewards on days 1 to 3, a second claim on day 3, and day 30's completed toast last.
    EXPECT_EQ(stored("no_of_hint"), "15");
    EXPECT_EQ(toasts,
              (std::vector<std::string>{"Day 1 Reward: You got 5 hints! Total: 5",
                                        "Day 2 Reward: You got 5 hints! Total: 10",
                                        "Day 3 Reward: You got 5 hints! Total: 15",
                                        "Already claimed today. Come back tomorrow!",
                                        "Todays Challenge Completed. Come Back Tomorrow!"}));

    // The calendar on day 30: every day's picture against the stored progress.
    eng::setAssetSearchPaths({dir_.path()});
    std::shared_ptr<eng::Image> shot = eng::ImageCache::get().load("thirty_days_calendar.png");
    ASSERT_NE(shot, nullptr);
    const auto decoded = shot->pixels();
    const std::vector<std::uint8_t>& pixels = decoded->rgba;
    ASSERT_FALSE(pixels.empty());
    const int width = shot->pixelWidth();
    const int height = shot->pixelHeight();
    const float k = static_cast<float>(width) / 768.0f;  // pixels per design point
    const float designHeight = static_cast<float>(height) / k;
    for (int d = 1; d <= kDays; ++d) {
        const int progress = store.count("LoadingBarVALUE_" + std::to_string(d))
                                 ? std::stoi(store["LoadingBarVALUE_" + std::to_string(d)])
                                 : 0;
        bool allThree = true;
        for (int level = 3 * d - 2; level <= 3 * d; ++level)
            allThree = allThree && stored("IS_DailyChallenge_LEVEL_Completed_" +
                                          std::to_string(level)) == "true";
        const Look expected = d == kDays ? (allThree ? Look::Completed : Look::Today)
                                         : (progress > 90 ? Look::Completed : Look::Missed);
        // The calendar is scaled 1.2 about the window's centre. Three points of the button's body
        // clear of its number and bar; two must agree.
        const int c = (d - 1) % 6, row = (d - 1) / 6;
        const float cx = 384.0f + 1.2f * (-235.0f + 94.0f * static_cast<float>(c));
        const float cy = designHeight / 2 + 1.2f * (130.0f - 94.0f * static_cast<float>(row));
        std::map<Look, int> votes;
        for (const auto& [dx, dy] :
             {std::pair{-44.0f, 0.0f}, std::pair{-42.0f, -28.0f}, std::pair{42.0f, -28.0f}}) {
            const int px = static_cast<int>((cx + dx) * k);
            const int py = static_cast<int>((designHeight - (cy + dy)) * k);
            ASSERT_TRUE(px >= 0 && px < width && py >= 0 && py < height) << "day " << d;
            const std::size_t at = (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(px)) *
                                   4;
            ++votes[lookOf(pixels[at], pixels[at + 1], pixels[at + 2])];
        }
        Look seen = Look::Unknown;
        for (const auto& [look, count] : votes)
            if (count >= 2) seen = look;
        EXPECT_STREQ(name(seen), name(expected)) << "day " << d << ", stored progress " << progress;
    }
}

}  // namespace

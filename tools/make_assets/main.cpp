// make-assets: writes the game's asset pack and the generated level layout source.
//
//   make-assets OUTDIR                    the whole pack, then OUTDIR/.complete
//   make-assets --layout-source FILE      only the layout table source
//   make-assets --contact-sheets DIR ...  PNG overviews of a few levels and the screen pictures
//   --jobs N                              worker threads (default 2)

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio.h"
#include "canvas.h"
#include "layout_gen.h"
#include "level_art.h"
#include "pack.h"
#include "themes.h"

namespace fs = std::filesystem;

namespace {

// One unit of work for the threads. run returns an empty string on success or an error text, which
// is reported with what in front.
struct Job {
    std::string what;
    std::function<std::string()> run;
};

// A bar on a terminal, a line per tenth otherwise (logs of the build stay short).
class Progress {
public:
    // total must not be zero, because step divides by it.
    explicit Progress(std::size_t total) : total_(total), tty_(isatty(STDERR_FILENO) != 0) {}
    void step() {
        // The atomic increment gives each caller its own count, so exactly one call sees done ==
        // total_ and ends the bar's line. The lock keeps output whole and guards lastTenth_.
        const std::size_t done = ++done_;
        std::lock_guard lock(mutex_);
        if (tty_) {
            const int width = 40;
            // With 150 of 600 jobs done this is 150 * 40 / 600 = 10: the precision cuts the string
            // to 10 marks and the padded empty string fills the other 30 places.
            const int filled = static_cast<int>(done * width / total_);
            std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu", filled,
                         "########################################", width - filled, "", done,
                         total_);
            if (done == total_) std::fputc('\n', stderr);
        } else {
            // Integer division makes this change only at whole tenths: of 600 jobs, 59 done gives
            // 0 and 60 done gives 1.
            const std::size_t tenth = done * 10 / total_;
            if (tenth != lastTenth_) {
                lastTenth_ = tenth;
                std::fprintf(stderr, "make-assets: %zu%% (%zu/%zu)\n", tenth * 10, done, total_);
            }
        }
    }

private:
    std::size_t total_;
    bool tty_;
    std::atomic<std::size_t> done_{0};
    std::mutex mutex_;
    std::size_t lastTenth_ = 0;
};

// Returns 2, so a wrong command line can be told from failed work, which exits with 1.
int usage() {
    std::fprintf(
        stderr,
        "usage: make-assets [--jobs N] [--layout-source FILE] [--contact-sheets DIR] [OUTDIR]\n");
    return 2;
}

// The stream is closed before it is tested, so an error while flushing the last bytes counts as
// well as a failed open.
bool writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    // The generator runs itself this way to speak one voice in a fresh process.
    if (argc == 3 && std::strcmp(argv[1], "--speak-voice") == 0) {
        char* end = nullptr;
        const unsigned long index = std::strtoul(argv[2], &end, 10);
        if (*argv[2] == '\0' || *end != '\0') return usage();
        return assets::speakVoice(index, STDOUT_FILENO);
    }
    // On every way out, after the worker threads are joined (they are locals declared later).
    struct FontRelease {
        ~FontRelease() { assets::releaseFonts(); }
    } fontRelease;
    std::string outDir, layoutFile, sheetsDir;
    unsigned jobs = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string n;
        if (arg == "--layout-source") {
            if (!value(layoutFile)) return usage();
        } else if (arg == "--contact-sheets") {
            if (!value(sheetsDir)) return usage();
        } else if (arg == "--jobs") {
            if (!value(n)) return usage();
            char* end = nullptr;
            const long parsed = std::strtol(n.c_str(), &end, 10);
            if (n.empty() || *end != '\0' || parsed < 1 || parsed > 64) {
                std::fprintf(stderr,
                             "make-assets: --jobs takes a whole number from 1 to 64, not \"%s\"\n",
                             n.c_str());
                return usage();
            }
            jobs = static_cast<unsigned>(parsed);
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "make-assets: unknown option %s\n", arg.c_str());
            return usage();
        } else if (outDir.empty()) {
            outDir = arg;
        } else {
            return usage();
        }
    }
    if (outDir.empty() && layoutFile.empty() && sheetsDir.empty()) return usage();

    const assets::Layout layout = assets::generateLayout(assets::kSeed);
    if (!layoutFile.empty()) {
        if (!writeFile(layoutFile, assets::layoutSource(layout))) {
            std::fprintf(stderr, "make-assets: cannot write %s\n", layoutFile.c_str());
            return 1;
        }
    }
    if (outDir.empty() && sheetsDir.empty()) return 0;

    if (const std::string fonts = assets::checkFonts(); !fonts.empty()) {
        std::fprintf(stderr, "make-assets: %s (install the Noto and Comic Neue font packages)\n",
                     fonts.c_str());
        return 1;
    }

    {
        // An older emoji font would draw some things as empty boxes: refuse rather than ship those.
        std::vector<std::string_view> things;
        auto add = [&](const assets::Theme& t) {
            things.insert(things.end(), t.things.begin(), t.things.end());
            things.insert(things.end(), t.clutter.begin(), t.clutter.end());
        };
        for (const assets::Theme& t : assets::themes()) add(t);
        add(assets::dailyTheme());
        if (const std::string missing = assets::missingEmoji(things); !missing.empty()) {
            std::fprintf(stderr, "make-assets: the emoji font cannot draw: %s\n", missing.c_str());
            return 1;
        }
    }

    if (!sheetsDir.empty()) {
        std::error_code ec;
        fs::create_directories(sheetsDir, ec);
        if (const std::string err = assets::makeContactSheets(sheetsDir, layout); !err.empty()) {
            std::fprintf(stderr, "make-assets: contact sheets: %s\n", err.c_str());
            return 1;
        }
    }
    if (outDir.empty()) return 0;

    std::error_code ec;
    fs::create_directories(outDir, ec);
    // A pack is complete only once everything below succeeded.
    fs::remove(fs::path(outDir) / ".complete", ec);
    if (!fs::is_directory(outDir)) {
        std::fprintf(stderr, "make-assets: cannot create %s\n", outDir.c_str());
        return 1;
    }

    // Each voice is spoken by a run of this program of its own (see speakPraises).
    std::vector<assets::NamedSound> voices;
    if (const std::string err = assets::speakPraises(voices); !err.empty()) {
        std::fprintf(stderr, "make-assets: voices: %s\n", err.c_str());
        return 1;
    }

    assets::Pack pack(outDir);
    std::vector<Job> work;
    // The slow single jobs go first so the level pictures fill in around them.
    work.push_back({"voices", [&] { return assets::writeVoices(pack, voices); }});
    work.push_back({"music", [&] { return assets::makeMusic(pack); }});
    work.push_back({"sounds", [&] { return assets::makeSounds(pack); }});
    work.push_back({"particles", [&] { return assets::makeParticles(pack); }});
    work.push_back({"font", [&] { return assets::makeFont(pack); }});
    for (int slice = 0; slice < assets::kScreenSlices; ++slice) {
        work.push_back({"screens", [&, slice] { return assets::makeScreens(pack, slice); }});
    }
    // The hiding figures of every level, in the order of the table written at the end.
    std::vector<assets::LevelHiding> hiding(static_cast<std::size_t>(
        assets::kThemeCount * assets::kLevelsPerTheme + assets::kDailyLevels));
    for (int t = 0; t < assets::kThemeCount; ++t) {
        for (int l = 1; l <= assets::kLevelsPerTheme; ++l) {
            assets::LevelHiding* into =
                &hiding[static_cast<std::size_t>(t * assets::kLevelsPerTheme + l - 1)];
            work.push_back(
                {"level", [&, t, l, into] { return assets::makeLevel(pack, layout, t, l, into); }});
        }
    }
    for (int l = 1; l <= assets::kDailyLevels; ++l) {
        assets::LevelHiding* into = &hiding[static_cast<std::size_t>(
            assets::kThemeCount * assets::kLevelsPerTheme + l - 1)];
        work.push_back(
            {"daily level", [&, l, into] { return assets::makeLevel(pack, layout, -1, l, into); }});
    }

    const auto start = std::chrono::steady_clock::now();
    Progress progress(work.size());
    std::atomic<std::size_t> next{0};
    // After the first failure no new job starts: the pack is lost anyway, so fail fast.
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::vector<std::string> errors;
    auto worker = [&] {
        for (;;) {
            if (failed) return;
            const std::size_t i = next++;
            if (i >= work.size()) return;
            std::string err = work[i].run();
            if (!err.empty()) {
                failed = true;
                std::lock_guard lock(errorMutex);
                errors.push_back(work[i].what + ": " + err);
            }
            progress.step();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);
    for (auto& t : threads) t.join();

    if (!errors.empty()) {
        for (const auto& e : errors) std::fprintf(stderr, "make-assets: %s\n", e.c_str());
        std::fprintf(stderr, "make-assets: %zu error(s); the pack is NOT complete\n",
                     errors.size());
        return 1;
    }

    std::vector<std::string> names = pack.names();
    std::sort(names.begin(), names.end());
    std::string manifest;
    for (const auto& n : names) manifest += n + "\n";
    // Beside the pack, not in it (a dot file, as the completion mark): for tests and review.
    if (!writeFile(fs::path(outDir) / ".hiding.tsv", assets::hidingTable(hiding)) ||
        !writeFile(fs::path(outDir) / "manifest.txt", manifest) ||
        !writeFile(fs::path(outDir) / ".complete", "velmora asset pack\n")) {
        std::fprintf(stderr, "make-assets: cannot write the manifest in %s\n", outDir.c_str());
        return 1;
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "make-assets: %zu files in %s (%.1f s)\n", names.size(), outDir.c_str(),
                 secs);
    return 0;
}

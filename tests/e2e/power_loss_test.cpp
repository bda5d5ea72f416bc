// Power loss at every moment the real program touched its store: the program (built with the write
// recorder, tests/power_loss/) plays two rounds on one data directory while every write,
// truncation, sync and deletion of its store's files is logged, with the moments transactions
// were committed. The store's files are then rebuilt as a machine would leave them after losing
// power at each logged point, under two models of the device:
// - lost: every operation a sync had not made durable is gone;
// - torn: a random part of those operations reached the device, a write only in some of its
//   512-byte sectors.
// The real program is launched on each, and must read back every value committed before that
// point (or a value a later commit wrote), start without moving the file aside and warn about
// nothing.
//
// VELMORA_POWER_LOSS_ROUNDS sets the rounds recorded (3), VELMORA_POWER_LOSS_POINTS caps the
// crash points per model (0, the default, takes every point), VELMORA_POWER_LOSS_TORN sets the
// torn model's draws per point (1), and VELMORA_POWER_LOSS_SEED repeats a run's draws. The long
// run is in the README.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "play_script.h"
#include "run_program.h"
#include "store_dump.h"
#include "tests/power_loss/write_log.h"

namespace fs = std::filesystem;
using write_log::FileRole;
using write_log::Op;
using write_log::OpKind;

namespace {

using e2e::envInt;
using e2e::parseDump;
using e2e::readText;
using e2e::Values;

// The store's three files as bytes; a file that does not exist is empty, which SQLite reads
// the same way (a new database, no log, no journal).
struct Files {
    std::string part[3];

    std::string& of(FileRole role) { return part[static_cast<int>(role)]; }

    void write(std::int64_t offset, const std::string& data, FileRole role) {
        std::string& f = of(role);
        const auto end = static_cast<std::size_t>(offset) + data.size();
        if (f.size() < end) f.resize(end, '\0');
        f.replace(static_cast<std::size_t>(offset), data.size(), data);
    }
    void apply(const Op& op) {
        if (op.role == FileRole::Other) return;
        if (op.kind == OpKind::Write) write(op.offset, op.data, op.role);
        if (op.kind == OpKind::Truncate) of(op.role).resize(static_cast<std::size_t>(op.offset));
        if (op.kind == OpKind::Delete) of(op.role).clear();
    }
    void save(const fs::path& dir) const {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const char* suffixes[] = {"", "-wal", "-journal"};
        for (int i = 0; i < 3; ++i) {
            if (part[i].empty()) continue;
            std::ofstream(dir / (std::string("store.sqlite") + suffixes[i]), std::ios::binary)
                << part[i];
        }
    }
};

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

// For every operation, the index of the operation after which it is on the device: a write or a
// truncation at the next sync of its file; a deletion at once when its directory was synced,
// else at the next sync of any file (a journaling file system commits the directory with it).
std::vector<std::size_t> durableAfter(const std::vector<Op>& ops) {
    std::vector<std::size_t> at(ops.size(), kNever);
    std::size_t nextSync[3] = {kNever, kNever, kNever};
    std::size_t nextAnySync = kNever;
    for (std::size_t i = ops.size(); i > 0;) {
        const Op& op = ops[--i];
        const int role = op.role == FileRole::Other ? -1 : static_cast<int>(op.role);
        if (op.kind == OpKind::Sync) {
            at[i] = i;
            if (role >= 0) nextSync[role] = i;
            nextAnySync = i;
        } else if (op.kind == OpKind::Committed) {
            at[i] = i;
        } else if (op.kind == OpKind::Delete) {
            at[i] = op.flag ? i : nextAnySync;
        } else if (role >= 0) {
            at[i] = nextSync[role];
        }
    }
    return at;
}

// The files after the first `point` operations, when the power went then.
Files crashState(const std::vector<Op>& ops, const std::vector<std::size_t>& durable,
                 std::size_t point, bool torn, std::mt19937& rng) {
    Files files;
    for (std::size_t i = 0; i < point; ++i) {
        const Op& op = ops[i];
        if (durable[i] < point) {
            files.apply(op);
            continue;
        }
        if (!torn || (rng() & 1) == 0) continue;
        if (op.kind != OpKind::Write) {
            files.apply(op);
            continue;
        }
        // Some of the write's sectors reached the device, in no particular order.
        const std::int64_t end = op.offset + static_cast<std::int64_t>(op.data.size());
        for (std::int64_t at = op.offset; at < end;) {
            const std::int64_t sectorEnd = std::min(end, (at / 512 + 1) * 512);
            if (rng() & 1)
                files.write(at,
                            op.data.substr(static_cast<std::size_t>(at - op.offset),
                                           static_cast<std::size_t>(sectorEnd - at)),
                            op.role);
            at = sectorEnd;
        }
    }
    return files;
}

// The values a relaunch may show for a key committed as `value` at commit `commit`: that value
// or one a later commit wrote (a crash may come after a commit reached the device and before it
// was reported).
bool acceptable(const std::vector<Values>& commits, std::size_t commit, const std::string& key,
                const std::string& shown) {
    for (std::size_t c = commit; c < commits.size(); ++c) {
        const auto it = commits[c].find(key);
        if (it != commits[c].end() && it->second == shown) return true;
    }
    return false;
}

TEST(PowerLossTest, EveryCommittedValueSurvivesAPowerLossAtEveryWrite) {
    const std::string pack = e2e::assetPack();
    ASSERT_FALSE(pack.empty()) << "no asset pack at " << VELMORA_ASSET_DIR;
    const int pointsCap = envInt("VELMORA_POWER_LOSS_POINTS", 0);
    int tornDraws = std::max(1, envInt("VELMORA_POWER_LOSS_TORN", 1));
    const int rounds = std::max(1, envInt("VELMORA_POWER_LOSS_ROUNDS", 3));
    const unsigned seed = static_cast<unsigned>(
        envInt("VELMORA_POWER_LOSS_SEED", static_cast<int>(std::random_device{}() & 0x7fffffff)));
    SCOPED_TRACE("VELMORA_POWER_LOSS_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);

    e2e::TempDir tmp;
    const fs::path root = tmp.path(), data = root / "data", crash = root / "crash";
    const std::string script = tmp.write("play.txt", e2e::kPlayScript);
    const std::string storeScript = tmp.write("store.txt", "store\n");
    const std::string log = (root / "write.log").string();
    auto args = [&](int round, const std::string& dir, const std::string& file) {
        // A new day each round: the daily reward and the day's challenge are there to take.
        return std::vector<std::string>{
            "--assets",   pack,       "--data-dir",
            dir,          "--now",    std::to_string(1800000000LL + 86400LL * round),
            "--headless", "--script", file};
    };

    // A first round makes the store, the others play on saved progress.
    for (int round = 0; round < rounds; ++round) {
        const e2e::ProgramResult r =
            e2e::runProgram(VELMORA_RECORDED_BINARY, args(round, data.string(), script),
                            {"VELMORA_WRITE_LOG=" + log});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
    }
    std::vector<Op> ops;
    ASSERT_TRUE(write_log::parse(readText(log), ops)) << "the log ends inside a record";
    const std::vector<std::size_t> durable = durableAfter(ops);

    // What each commit left, read from the files with nothing lost; commitAt[c] is the index of
    // commit c's mark.
    std::vector<Values> commits;
    std::vector<std::size_t> commitAt;
    {
        Files all;
        const fs::path copy = root / "commit";
        for (std::size_t i = 0; i < ops.size(); ++i) {
            all.apply(ops[i]);
            if (ops[i].kind != OpKind::Committed) continue;
            all.save(copy);
            Values v;
            auto store = eng::KeyValueStore::open((copy / "store.sqlite").string());
            for (const auto& e : store->entries())
                v[e.key] = std::string(eng::KeyValueStore::typeName(e.type)) + "\t" + e.value;
            commits.push_back(std::move(v));
            commitAt.push_back(i);
        }
    }
    // Commits that wait behind one another are one, so their number varies from run to run.
    ASSERT_GE(commits.size(), 10u) << "hardly any commits were marked in the log";

    // Crash points: every one, or as many as allowed spread evenly over the log.
    std::vector<std::size_t> points;
    const std::size_t all = ops.size() + 1;
    const std::size_t wanted = pointsCap <= 0 ? all : std::min<std::size_t>(all, pointsCap);
    for (std::size_t k = 0; k < wanted; ++k)
        points.push_back(k * (all - 1) / std::max<std::size_t>(1, wanted - 1));
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // A slow machine coalesces more commits and logs fewer operations: the torn model draws
    // more often, so that no run checks fewer than 300 crash states.
    constexpr std::size_t kLeastStates = 300;
    if (pointsCap <= 0 && points.size() * (1 + tornDraws) < kLeastStates)
        tornDraws = static_cast<int>((kLeastStates + points.size() - 1) / points.size()) - 1;

    int relaunches = 0, damaged = 0, lost = 0;
    std::size_t checked = 0;
    for (const bool torn : {false, true}) {
        for (const std::size_t point : points) {
            // The last commit whose mark is before the crash.
            const auto after = std::lower_bound(commitAt.begin(), commitAt.end(), point);
            const bool anyCommitted = after != commitAt.begin();
            const std::size_t commit =
                anyCommitted ? static_cast<std::size_t>(after - commitAt.begin()) - 1 : 0;
            for (int draw = 0; draw < (torn ? tornDraws : 1); ++draw) {
                SCOPED_TRACE(std::string(torn ? "torn" : "lost") + " at operation " +
                             std::to_string(point) + " of " + std::to_string(ops.size()));
                crashState(ops, durable, point, torn, rng).save(crash);
                const e2e::ProgramResult r = e2e::runVelmora(args(2, crash.string(), storeScript));
                ++relaunches;
                bool bad = r.exitStatus != 0 || r.err.find("velmora: store:") != std::string::npos;
                for (const auto& e : fs::directory_iterator(crash))
                    if (e.path().filename().string().find("unreadable") != std::string::npos)
                        bad = true;
                if (bad) {
                    ++damaged;
                    std::string files;
                    for (const auto& e : fs::directory_iterator(crash))
                        files += " " + e.path().filename().string() + " (" +
                                 std::to_string(fs::file_size(e.path())) + " bytes)";
                    ADD_FAILURE() << "the relaunch did not read the store as it was left (exit "
                                  << r.exitStatus << ", files" << files << "): " << r.err;
                    continue;
                }
                if (!anyCommitted) continue;
                const Values shown = parseDump(r.out);
                for (const auto& [key, value] : commits[commit]) {
                    if (key == "Velmora_Theme_NAME") continue;  // every launch writes it
                    ++checked;
                    const auto it = shown.find(key);
                    if (it != shown.end() && acceptable(commits, commit, key, it->second)) continue;
                    ++lost;
                    ADD_FAILURE() << key << ": committed " << value << ", read back "
                                  << (it == shown.end() ? std::string("nothing") : it->second);
                }
            }
        }
    }
    std::printf(
        "power-loss test: %zu file operations, %zu commits, %zu crash points under two models "
        "(%d torn draws each), %d relaunches: %zu committed values checked, %d lost, %d stores "
        "damaged or moved aside\n",
        ops.size(), commits.size(), points.size(), tornDraws, relaunches, checked, lost, damaged);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(damaged, 0);
}

}  // namespace

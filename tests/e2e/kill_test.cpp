// The real program SIGKILLed at random moments while it plays, claims the daily reward and settles
// rewarded videos, on the same data directory round after round: each kill comes a little after a
// random one of the writes the run makes to its store files, so the kills fall where the program
// writes. The store's files as they were at
// the kill (the program stopped first, so nothing moves while they are copied) are what was
// flushed; a relaunch must read every one of those values back, and start without moving the file
// aside or warning about it.
//
// VELMORA_KILL_ROUNDS sets the number of kills (30 by default; the long run is 300, see the
// README), VELMORA_KILL_SEED repeats the kill moments of an earlier run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "play_script.h"
#include "run_program.h"
#include "store_dump.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const kStoreFile = "store.sqlite";
const char* const kSuffixes[] = {"", "-wal", "-shm"};

using e2e::envInt;
using e2e::parseDump;
using e2e::readText;
using e2e::Values;

// Reads a copy of the store's files with the game's own store code; `intact` is false when the copy
// could not be read as it is (it was moved aside, or the store fell back to memory).
Values readCopy(const fs::path& dir, bool& intact) {
    Values v;
    auto store = eng::KeyValueStore::open((dir / kStoreFile).string());
    intact = store->isPersistent();
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find("unreadable") != std::string::npos) intact = false;
    for (const auto& e : store->entries())
        v[e.key] = std::string(eng::KeyValueStore::typeName(e.type)) + "\t" + e.value;
    return v;
}

// Copies the store's files as they are (the database, its WAL and the WAL's index).
void copyStore(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const char* s : kSuffixes) {
        const fs::path file = from / (std::string(kStoreFile) + s);
        if (fs::exists(file)) fs::copy_file(file, to / file.filename());
    }
}

struct Launch {
    pid_t pid = -1;
};

Launch start(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    std::vector<std::string> store{VELMORA_BINARY};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Launch l;
    if (posix_spawn(&l.pid, argv[0], &files, nullptr, argv.data(), environ) != 0) l.pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return l;
}

// Waits for the child to end; its exit status, or -1 when a signal ended it.
int finish(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Watches the data directory for writes to the store's files (inotify: consecutive writes that
// were not read yet count once, in every run alike).
class StoreWatch {
public:
    explicit StoreWatch(const fs::path& dir) {
        fs::create_directories(dir);
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_MODIFY);
    }
    ~StoreWatch() {
        if (fd_ >= 0) close(fd_);
    }
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    // Writes seen until the child `pid` ends (it is left to be reaped).
    int countUntilExit(pid_t pid) {
        while (!exited(pid)) take(50);
        take(0);
        return seen_;
    }
    // Until `count` writes were seen or the child ended.
    void waitForWrites(pid_t pid, int count) {
        while (seen_ < count && !exited(pid)) take(20);
    }

private:
    static bool exited(pid_t pid) {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    }
    void take(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (fd_ < 0 || poll(&p, 1, timeoutMs) <= 0) return;
        alignas(inotify_event) char buffer[16384];
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = e->len > 0 ? e->name : "";
            if (name == kStoreFile || name == std::string(kStoreFile) + "-wal") ++seen_;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }

    int fd_ = -1;
    int seen_ = 0;
};

TEST(KillTest, EveryValueFlushedBeforeASigkillIsReadBackByTheRelaunch) {
    const std::string pack = e2e::assetPack();
    ASSERT_FALSE(pack.empty()) << "no asset pack at " << VELMORA_ASSET_DIR;
    const int rounds = envInt("VELMORA_KILL_ROUNDS", 30);
    const unsigned seed = static_cast<unsigned>(
        envInt("VELMORA_KILL_SEED", static_cast<int>(std::random_device{}() & 0x7fffffff)));
    SCOPED_TRACE("VELMORA_KILL_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);

    e2e::TempDir tmp;
    const fs::path root = tmp.path(), data = root / "data", copy = root / "copy";
    const std::string script = tmp.write("play.txt", e2e::kPlayScript);
    const std::string storeScript = tmp.write("store.txt", "store\n");
    const fs::path out = root / "out.txt", err = root / "err.txt";
    auto args = [&](int round, const std::string& file) {
        // A new day every round: the daily reward and the day's challenge are there to take.
        const long long now = 1800000000LL + 86400LL * round;
        return std::vector<std::string>{"--assets",    pack,       "--data-dir",
                                        data.string(), "--now",    std::to_string(now),
                                        "--headless",  "--script", file};
    };

    // Two rounds played to their end (the first makes the store); the second, on saved progress,
    // counts the program's writes to its store files as the directory's watch sees them. Each
    // kill then waits for a random one of that many writes of its own run, and a little more:
    // the kills spread over the span in which the program writes, not over its start-up.
    ASSERT_EQ(finish(start(args(0, script), out, err).pid), 0) << readText(err);
    int referenceWrites = 0;
    {
        StoreWatch watch(data);
        const Launch l = start(args(0, script), out, err);
        ASSERT_GT(l.pid, 0);
        referenceWrites = watch.countUntilExit(l.pid);
        ASSERT_EQ(finish(l.pid), 0) << readText(err);
    }
    ASSERT_GT(referenceWrites, 0) << "the watch saw no write to the store files";

    // Kills that came after the run had flushed something of its own (the rest hit its start-up).
    int kills = 0, finished = 0, lost = 0, afterWrites = 0;
    bool intact = false;
    Values before = (copyStore(data, copy), readCopy(copy, intact));
    std::size_t checked = 0;
    for (int round = 1; kills < rounds && round <= 20 * rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        StoreWatch watch(data);
        const Launch l = start(args(round, script), out, err);
        ASSERT_GT(l.pid, 0);
        const int afterWrite = std::uniform_int_distribution<int>(1, referenceWrites)(rng);
        watch.waitForWrites(l.pid, afterWrite);
        const long long delay = std::uniform_int_distribution<long long>(0, 2000)(rng);
        const timespec pause{0, static_cast<long>(delay) * 1000};
        nanosleep(&pause, nullptr);
        // Stopped, the program writes nothing more: its files now hold exactly what it flushed.
        kill(l.pid, SIGSTOP);
        int status = 0;
        while (waitpid(l.pid, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
        copyStore(data, copy);
        if (WIFSTOPPED(status)) {
            kill(l.pid, SIGKILL);
            ASSERT_EQ(finish(l.pid), -1);
            ++kills;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(err);
            ++finished;
        }
        if (!fs::exists(copy / kStoreFile)) continue;  // killed before the store was created
        const Values flushed = readCopy(copy, intact);
        ASSERT_TRUE(intact) << "the files left by the kill do not open as they are";

        // The relaunch reads the files the kill left; its start-up writes only the launch theme.
        const int code = finish(start(args(round, storeScript), out, err).pid);
        const std::string errText = readText(err);
        ASSERT_EQ(code, 0) << errText;
        EXPECT_EQ(errText.find("velmora: store:"), std::string::npos) << errText;
        for (const auto& e : fs::directory_iterator(data))
            ASSERT_EQ(e.path().filename().string().find("unreadable"), std::string::npos)
                << "the relaunch moved the store aside";
        const Values read = parseDump(readText(out));
        if (WIFSTOPPED(status) && flushed != before) ++afterWrites;
        before = read;
        for (const auto& [key, value] : flushed) {
            if (key == "Velmora_Theme_NAME") continue;
            ++checked;
            const auto it = read.find(key);
            if (it == read.end() || it->second != value) {
                ++lost;
                ADD_FAILURE() << key << ": flushed " << value << ", read back "
                              << (it == read.end() ? std::string("nothing") : it->second);
            }
        }
    }
    std::printf(
        "kill test: %d kills while running (%d after the run had flushed), %d runs had finished "
        "first, %zu values checked, %d lost (a run writes its store files %d times)\n",
        kills, afterWrites, finished, checked, lost, referenceWrites);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(kills, rounds);
}

}  // namespace

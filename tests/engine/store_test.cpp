// The persistent store: typed round trips across a reopen, flush semantics, cross-type reads,
// byte-exact keys, two writer threads, unreadable files moved aside, unwritable places, and
// durability against a killed process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/headless/recording_audio.h"
#include "engine/backend/headless/silent_audio.h"
#include "engine/base/log.h"
#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "engine/store/key_value_store.h"

namespace fs = std::filesystem;
using eng::KeyValueStore;

namespace {

// Binary mode keeps the bytes untranslated. A file that cannot be opened gives an empty string, so
// to callers it looks the same as an empty file.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream is flushed and closed at the end of the statement, so a store opened next
// sees all the bytes.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives each test a new directory and a path in it where no store exists yet. The log, index and
// moved-aside files that a store leaves beside its database land there too and are removed with
// it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/velmora-store-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/store.sqlite";
    }
    // Some tests take write permission off the directory. It is given back first, since without it
    // an ordinary user could not delete the files inside.
    void TearDown() override {
        ::chmod(dir_.c_str(), 0700);
        // With an error_code remove_all reports trouble instead of throwing, so a failed cleanup
        // does not break the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string dir_;
    std::string path_;
};

// Runs `body` where file permissions apply: as root (which ignores them) in a child process that
// has dropped to an unprivileged user. The body returns "" on success or what went wrong.
std::string runUnprivileged(const std::function<std::string()>& body) {
    // An ordinary user is bound by permissions already, so the body runs in this process, and any
    // global setting it changes stays changed here.
    if (::geteuid() != 0) return body();
    // After the fork the child's memory is its own. The string sent through this pipe is what the
    // parent learns; a gtest failure recorded in the child would be lost.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string result;
        // The group is dropped first, because a process that is no longer root may not change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            result = "cannot drop privileges";
        else
            result = body();
        if (::write(pipeFds[1], result.data(), result.size()) < 0) _exit(3);
        // _exit skips the exit handlers and static destructors inherited from the parent, which
        // are the parent's to run.
        _exit(result.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[512];
    ssize_t got = 0;
    // This loop ends because the parent closed its own write end above: read returns 0 only when
    // no process holds one. Reading comes before waitpid, as a child with more text than the pipe
    // can hold would otherwise block while the parent waits for it.
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only a child that did not exit by itself needs words of its own. In the other cases the text
    // already says what went wrong, so the exit code is not looked at.
    if (!WIFEXITED(status)) return "child crashed";
    return result;
}

// The rows as SQLite itself holds them, bypassing the store.
std::vector<std::string> rawKeys(const std::string& path) {
    std::vector<std::string> keys;
    sqlite3* db = nullptr;
    // Read-only, so that looking cannot alter the file. A failure to open or prepare leaves the
    // list empty, which then fails the caller's comparison.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key FROM kv ORDER BY key", -1, &st, nullptr) ==
            SQLITE_OK) {
            // Each key is built from the length SQLite reports, not up to a terminator, so the key
            // a, NUL, b keeps its three bytes.
            while (sqlite3_step(st) == SQLITE_ROW)
                keys.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
        // The statement goes before the connection, since sqlite3_close refuses while one is still
        // open. Both calls accept null, so the failure paths may come through here as well.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return keys;
}

// --- Round trips ---------------------------------------------------------------------------------

struct TypedCase {
    const char* name;
    std::function<void(KeyValueStore&)> write;
    // Reads with a default that differs from the stored value, so a key that was lost cannot pass
    // for a round trip.
    std::function<void(const KeyValueStore&)> expect;
    KeyValueStore::Type type;
    // The text entries() should give for the value. Null leaves the printed form unchecked, though
    // the value read back is still compared.
    const char* printed;
};

// Each case has a key of its own, so all of them can live in one store and the number of entries
// equals the number of cases.
std::vector<TypedCase> typedCases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The explicit length keeps what follows the NUL; from the literal alone the string would end
    // after "a".
    const std::string withNul("a\0b", 3);
    const std::string big(100000, 'x');
    // The lambdas capture the locals above by value, because they run after this function has
    // returned. Two cases need more than ==: -0.0 equals 0.0, so the sign bit is checked, and NaN
    // equals nothing, not even itself, so isnan is used.
    return {
        {"bool true", [](KeyValueStore& s) { s.setBool("b1", true); },
         [](const KeyValueStore& s) { EXPECT_TRUE(s.getBool("b1", false)); },
         KeyValueStore::Type::Bool, "true"},
        {"bool false", [](KeyValueStore& s) { s.setBool("b0", false); },
         [](const KeyValueStore& s) { EXPECT_FALSE(s.getBool("b0", true)); },
         KeyValueStore::Type::Bool, "false"},
        {"int max", [](KeyValueStore& s) { s.setInt("imax", INT32_MAX); },
         [](const KeyValueStore& s) { EXPECT_EQ(s.getInt("imax", 0), INT32_MAX); },
         KeyValueStore::Type::Int, "2147483647"},
        {"int min", [](KeyValueStore& s) { s.setInt("imin", INT32_MIN); },
         [](const KeyValueStore& s) { EXPECT_EQ(s.getInt("imin", 0), INT32_MIN); },
         KeyValueStore::Type::Int, "-2147483648"},
        {"int zero", [](KeyValueStore& s) { s.setInt("izero", 0); },
         [](const KeyValueStore& s) { EXPECT_EQ(s.getInt("izero", 7), 0); },
         KeyValueStore::Type::Int, "0"},
        {"double epoch", [](KeyValueStore& s) { s.setDouble("depoch", 1800000000.0); },
         [](const KeyValueStore& s) { EXPECT_EQ(s.getDouble("depoch", 0), 1800000000.0); },
         KeyValueStore::Type::Double, "1800000000"},
        {"double exact bits", [](KeyValueStore& s) { s.setDouble("dthird", 1.0 / 3.0); },
         [](const KeyValueStore& s) { EXPECT_EQ(s.getDouble("dthird", 0), 1.0 / 3.0); },
         KeyValueStore::Type::Double, "0.3333333333333333"},
        {"double tiny", [](KeyValueStore& s) { s.setDouble("dtiny", 5e-324); },
         [](const KeyValueStore& s) { EXPECT_EQ(s.getDouble("dtiny", 0), 5e-324); },
         KeyValueStore::Type::Double, "5e-324"},
        {"double negative zero", [](KeyValueStore& s) { s.setDouble("dnegzero", -0.0); },
         [](const KeyValueStore& s) { EXPECT_TRUE(std::signbit(s.getDouble("dnegzero", 1))); },
         KeyValueStore::Type::Double, "-0"},
        {"double infinity", [inf](KeyValueStore& s) { s.setDouble("dinf", inf); },
         [inf](const KeyValueStore& s) { EXPECT_EQ(s.getDouble("dinf", 0), inf); },
         KeyValueStore::Type::Double, "inf"},
        {"double nan", [nan](KeyValueStore& s) { s.setDouble("dnan", nan); },
         [](const KeyValueStore& s) { EXPECT_TRUE(std::isnan(s.getDouble("dnan", 0))); },
         KeyValueStore::Type::Double, "nan"},
        {"string theme", [](KeyValueStore& s) { s.setString("stheme", "SteampunkCity_"); },
         [](const KeyValueStore& s) { EXPECT_EQ(s.getString("stheme", ""), "SteampunkCity_"); },
         KeyValueStore::Type::String, "SteampunkCity_"},
        {"string empty", [](KeyValueStore& s) { s.setString("sempty", ""); },
         [](const KeyValueStore& s) { EXPECT_EQ(s.getString("sempty", "default"), ""); },
         KeyValueStore::Type::String, ""},
        {"string utf8",
         [](KeyValueStore& s) { s.setString("sutf8", "Grandma\u2019sKitchen_ \u221e"); },
         [](const KeyValueStore& s) {
             EXPECT_EQ(s.getString("sutf8", ""), "Grandma\u2019sKitchen_ \u221e");
         },
         KeyValueStore::Type::String, "Grandma\u2019sKitchen_ \u221e"},
        {"string with NUL", [withNul](KeyValueStore& s) { s.setString("snul", withNul); },
         [withNul](const KeyValueStore& s) { EXPECT_EQ(s.getString("snul", ""), withNul); },
         KeyValueStore::Type::String, nullptr},
        {"string large", [big](KeyValueStore& s) { s.setString("sbig", big); },
         [big](const KeyValueStore& s) { EXPECT_EQ(s.getString("sbig", ""), big); },
         KeyValueStore::Type::String, nullptr},
    };
}

TEST_F(StoreTest, EveryTypeRoundTripsAcrossAReopen) {
    const auto cases = typedCases();
    {
        // This store lives in a block of its own, so it is destroyed before the file is opened
        // again and the values below can come only from the file.
        auto store = KeyValueStore::open(path_);
        ASSERT_TRUE(store->isPersistent());
        for (const auto& c : cases) c.write(*store);
        store->flushAndWait();
        EXPECT_FALSE(store->hasPendingWrites());
    }
    auto store = KeyValueStore::open(path_);
    const auto entries = store->entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.expect(*store);
    }
    ASSERT_EQ(entries.size(), cases.size());
    // Printed values and types, as the script mode lists them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries are matched by printed text and type, not by key. No two cases share both, for
        // example "0" is the int and "-0" the double, so exactly one match is right.
        int seen = 0;
        for (const auto& e : entries) {
            if (c.printed == nullptr || e.value != c.printed) continue;
            if (e.type == c.type) ++seen;
        }
        if (c.printed) {
            EXPECT_EQ(seen, 1);
        }
    }
}

TEST_F(StoreTest, EntriesAreSortedByKeyBytes) {
    auto store = KeyValueStore::openInMemory();
    // The wanted order goes by unsigned byte. "A" (0x41) comes before "a" (0x61), "a[10]" before
    // "a[2]" because '1' is below '2', and 0xe2 comes last, where a comparison of signed chars
    // would put it first.
    for (const char* key : {"b", "a", "\xe2\x80\x99", "A", "a[10]", "a[2]"}) store->setInt(key, 1);
    std::vector<std::string> keys;
    for (const auto& e : store->entries()) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "a", "a[10]", "a[2]", "b", "\xe2\x80\x99"}));
}

TEST_F(StoreTest, OnlyFlushedWritesSurviveAndTheLatestWriteWins) {
    {
        auto store = KeyValueStore::open(path_);
        store->setInt("kept", 1);
        store->setInt("kept", 2);
        // The second write changes the type along with the value: after the reopen the key reads
        // as int 9, and as a string it gives the default.
        store->setString("retyped", "text");
        store->setInt("retyped", 9);
        // A flush without waiting. The batch handed over here must still reach the file when the
        // store is destroyed, as the 2 expected below shows.
        store->flush();
        store->setInt("kept", 3);  // never flushed: lost, as in a killed process
        store->setBool("unflushed", true);
        EXPECT_TRUE(store->hasPendingWrites());
        // Reads see unflushed writes at once.
        EXPECT_EQ(store->getInt("kept", 0), 3);
        // The destructor at the end of this block reports the writes left unflushed. That message
        // has its own test, so it is muted here.
        eng::setWarningsSilenced(eng::LogCategory::Store, true);
    }
    // The setting is global, and later tests compare the warnings, so it is put back at once.
    eng::setWarningsSilenced(eng::LogCategory::Store, false);
    auto store = KeyValueStore::open(path_);
    EXPECT_EQ(store->getInt("kept", 0), 2);
    EXPECT_EQ(store->getInt("retyped", 0), 9);
    EXPECT_EQ(store->getString("retyped", "none"), "none");
    EXPECT_FALSE(store->getBool("unflushed", false));
    EXPECT_FALSE(store->hasPendingWrites());
}

TEST_F(StoreTest, DestroyingWithUnflushedWritesSaysSo) {
    auto store = KeyValueStore::open(path_);
    store->setInt("LoadingBarVALUE_3", 33);
    testing::internal::CaptureStderr();
    // Destroys the store inside the capture; left to the end of the test, its message would come
    // too late to be read.
    store.reset();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("velmora: store: 1 change(s) were never flushed"), std::string::npos) << err;
    EXPECT_NE(err.find("LoadingBarVALUE_3"), std::string::npos) << err;
}

// --- Defaults and cross-type reads ---------------------------------------------------------------

TEST_F(StoreTest, AReadUnderAnotherTypeOrOfAMissingKeyGivesTheDefault) {
    // Each row gives the four reads of the one key "k". A value is returned only under the type it
    // was written with and is never converted: the string "0" read as an int gives the default -7,
    // not 0. What is stored differs from the default of its type, so the two cannot be mixed up.
    struct Case {
        const char* written;  // which type "k" holds; nullptr = never written
        bool boolRead;
        std::int32_t intRead;
        double doubleRead;
        std::string stringRead;
    };
    // Defaults used below: bool true, int -7, double 2.5, string "dflt".
    const Case cases[] = {
        {nullptr, true, -7, 2.5, "dflt"}, {"bool", false, -7, 2.5, "dflt"},
        {"int", true, 0, 2.5, "dflt"},    {"double", true, -7, 0.0, "dflt"},
        {"string", true, -7, 2.5, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written ? c.written : "never written");
        // Each case begins without the database file of the one before. On the first round there
        // is none, and fs::remove then just returns false.
        fs::remove(path_);
        {
            auto store = KeyValueStore::open(path_);
            // A std::string cannot be built from a null pointer, so the unwritten case becomes "",
            // which matches none of the names below and leaves the key absent.
            const std::string w = c.written ? c.written : "";
            if (w == "bool") store->setBool("k", false);
            if (w == "int") store->setInt("k", 0);
            if (w == "double") store->setDouble("k", 0.0);
            if (w == "string") store->setString("k", "0");
            store->flush();
        }
        // The same answers before and after a reopen.
        auto store = KeyValueStore::open(path_);
        EXPECT_EQ(store->getBool("k", true), c.boolRead);
        EXPECT_EQ(store->getInt("k", -7), c.intRead);
        EXPECT_EQ(store->getDouble("k", 2.5), c.doubleRead);
        EXPECT_EQ(store->getString("k", "dflt"), c.stringRead);
    }
}

// --- Keys are bytes ------------------------------------------------------------------------------

TEST_F(StoreTest, KeysRoundTripByteForByte) {
    const std::vector<std::string> keys = {
        "Grandma\u2019sKitchen_level_open[1]",  // U+2019 in a theme prefix
        "Grandma'sKitchen_level_open[1]",       // the ASCII apostrophe is another key
        "k'; DROP TABLE kv; --",                // quotes are data, never SQL
        std::string("a\0b", 3),                 // NUL inside
        "a",                                    // and its prefix
        "\xf0\x9f\x8e\x81 gift",                // four-byte UTF-8
        "caf\xc3\xa9",                          // NFC
        "cafe\xcc\x81",                         // NFD: not normalised into the NFC key
    };
    {
        auto store = KeyValueStore::open(path_);
        // The values start at 1, so none of them equals 0, the default that a missing key would
        // give.
        for (std::size_t i = 0; i < keys.size(); ++i)
            store->setInt(keys[i], static_cast<std::int32_t>(i + 1));
        store->flush();
    }
    auto store = KeyValueStore::open(path_);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store->getInt(keys[i], 0), static_cast<std::int32_t>(i + 1)) << i;
    // std::string compares bytes as unsigned, and that is the order the query in rawKeys is
    // expected to give. Comparing the whole list also shows that no two similar keys were merged.
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(rawKeys(path_), sorted);
    EXPECT_EQ(store->entries().size(), keys.size());
}

// --- Threads -------------------------------------------------------------------------------------

TEST_F(StoreTest, TwoWriterThreadsAndAReaderThreadsLoseNothing) {
    constexpr int kPerThread = 400;
    {
        auto store = KeyValueStore::open(path_);
        // The writers share one store but not their keys, so the end state is known whatever the
        // interleaving: i under each numbered key and 399 under each counter.
        auto writer = [&store](const std::string& prefix) {
            for (int i = 0; i < kPerThread; ++i) {
                store->setInt(prefix + std::to_string(i), i);
                store->setInt(prefix + "counter", i);
                // Flushes at i = 0, 25 and so on up to 375, 16 for each thread, so batches are
                // handed over while the other thread is still writing.
                if (i % 25 == 0) store->flush();
            }
            store->flushAndWait();
        };
        std::atomic<bool> done{false};
        // The reader also lists all entries on every turn, which sets reads of the whole store
        // against the two writers.
        std::thread reader([&] {
            // A counter never goes backwards while its writer runs.
            std::int32_t last = -1;
            while (!done.load()) {
                // The default -1 means that the writer has not begun. It equals the starting value
                // of last, so early reads pass.
                const std::int32_t now = store->getInt("host.counter", -1);
                EXPECT_GE(now, last);
                last = now;
                (void)store->entries();
            }
        });
        std::thread a(writer, "main.");
        std::thread b(writer, "host.");
        a.join();
        b.join();
        // Set only when both writers have ended, so the reader runs beside them to the end of
        // their work.
        done = true;
        reader.join();
        // Each writer finished with flushAndWait and wrote nothing after it, so once both are
        // joined nothing may be left dirty.
        EXPECT_FALSE(store->hasPendingWrites());
    }
    auto store = KeyValueStore::open(path_);
    for (int i = 0; i < kPerThread; ++i) {
        ASSERT_EQ(store->getInt("main." + std::to_string(i), -1), i);
        ASSERT_EQ(store->getInt("host." + std::to_string(i), -1), i);
    }
    EXPECT_EQ(store->getInt("main.counter", -1), kPerThread - 1);
    EXPECT_EQ(store->getInt("host.counter", -1), kPerThread - 1);
}

// A flush hands its batch to the committer and returns; batches that wait while the committer is
// busy go into the file in one transaction, the latest value of each key winning.
TEST_F(StoreTest, AFlushNeverWaitsForTheCommitAndWaitingBatchesCommitAsOne) {
    auto store = KeyValueStore::open(path_);
    std::mutex gate;
    // Serves both directions: the committer uses it to say that a commit has begun, the test to
    // say that the gate is open. The mutex guards open and commits.
    std::condition_variable opened;
    bool open = false;
    int commits = 0;
    // The listener runs on the committer, inside its commit: held here, it holds the committer.
    store->setCommitListener([&] {
        // The count goes up before the wait, so the test can tell that the committer is inside its
        // commit. Waiting gives up the mutex, which lets the test look. Once open is true, later
        // commits pass straight through.
        std::unique_lock<std::mutex> lock(gate);
        ++commits;
        opened.notify_all();
        opened.wait(lock, [&] { return open; });
    });
    ::alarm(30);  // a flush that waited for the held committer would hang here
    store->setInt("no_of_hint", 1);
    store->flush();
    {
        std::unique_lock<std::mutex> lock(gate);
        // From here on the committer is held inside the first commit, so the flushes below are
        // sure to find it busy.
        opened.wait(lock, [&] { return commits == 1; });
    }
    // Two batches queue up behind the held commit. The first carries no_of_hint = 2 and
    // Wrong_Spot_Time = 4, the second no_of_hint = 3; together they must leave 3 and 4 in the file
    // with one more commit.
    store->setInt("no_of_hint", 2);
    store->setInt("Wrong_Spot_Time", 4);
    store->flush();
    store->setInt("no_of_hint", 3);
    store->flush();
    EXPECT_EQ(store->getInt("no_of_hint", 0), 3) << "reads see the latest write at once";
    {
        std::lock_guard<std::mutex> lock(gate);
        // Changed under the mutex, so the listener cannot find it false and then fall asleep after
        // the notify has gone by.
        open = true;
    }
    opened.notify_all();
    EXPECT_TRUE(store->flushAndWait());
    ::alarm(0);
    EXPECT_FALSE(store->hasPendingWrites());
    EXPECT_EQ(commits, 2) << "the first batch, then the two that waited behind it";
    auto reopened = KeyValueStore::open(path_);
    EXPECT_EQ(reopened->getInt("no_of_hint", 0), 3);
    EXPECT_EQ(reopened->getInt("Wrong_Spot_Time", 0), 4);
}

// --- Damaged, foreign and odd store files --------------------------------------------------------

void makeDatabase(const std::string& path, const char* sql) {
    // Works through SQLite itself, on a new file or on an existing store, so a test can leave
    // tables, rows and triggers there without going through KeyValueStore.
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A store of several pages holding no_of_hint = 7, all of it in the database file.
void makeStore(const std::string& path) {
    // 300 values of 50 bytes are 15,000 bytes, so with pages of 4096 bytes the file has several,
    // and the cases below can cut off or damage one past the first.
    auto store = KeyValueStore::open(path);
    store->setInt("no_of_hint", 7);
    for (int i = 0; i < 300; ++i) store->setString("pad" + std::to_string(i), std::string(50, 'p'));
    // Brings everything into the database file, so damage done to it later cannot be made good
    // from a log.
    store->checkpoint();
}

// Changes one byte and leaves the length alone. XOR with a non-zero mask gives a different value
// whatever the byte was. The second seek is needed because the read moved the position on, and a
// file stream must be repositioned between reading and writing.
void flipByte(const std::string& path, std::size_t offset) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(offset));
    const char c = static_cast<char>(f.get() ^ 0x5a);
    f.seekp(static_cast<std::streamoff>(offset));
    f.put(c);
}

// A process that dies right after flushing no_of_hint = 9: its WAL and -shm stay behind.
void killWriterAfterFlush(const std::string& path) {
    const pid_t child = ::fork();
    // _exit below skips the store's destructor, so nobody closes the database: the 9 stays in the
    // log while the file still has the value from before.
    if (child == 0) {
        auto store = KeyValueStore::open(path);
        store->setInt("no_of_hint", 9);
        store->flushAndWait();
        _exit(0);
    }
    // Waiting here means that the child's locks are gone and its files no longer change when the
    // caller goes on to damage them.
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Another process holding a write lock on the whole file (as a second copy of the game or a
// backup tool would) for `ms` milliseconds, or until the returned release is called.
std::function<void()> holdLock(const std::string& path, int ms) {
    // The lock has to come from another process: fcntl locks belong to a process, so one taken
    // here would not stand in the store's way.
    int ready[2];
    if (::pipe(ready) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        // The braces leave l_start and l_len at zero, and with SEEK_SET a length of zero covers
        // the file from its start to its end, however far it grows.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
        // Sent only once the lock is held, so the store cannot get in ahead of it. If the child
        // fails earlier, its exit closes the pipe and the parent reads 0 bytes instead of waiting
        // forever.
        if (::write(ready[1], "x", 1) != 1) _exit(1);
        ::usleep(static_cast<useconds_t>(ms) * 1000);
        _exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the lock holder did not start";
    ::close(ready[0]);
    // A child that has slept out its time stays a zombie until it is waited for. Its id cannot
    // have gone to another process meanwhile, so the kill hits nobody else.
    return [child] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    };
}

// What opening `path` gives, as "moved=.. kept=.. hint=.. persistent=.. saved=..", then a line
// with what the open printed. moved: the file went to .unreadable-2, byte for byte; kept: the
// bytes at the path are unchanged by the open; hint: no_of_hint as read; saved: a write made
// now reads back after a reopen.
std::string observeOpen(const std::string& path) {
    // The test puts an earlier file at .unreadable-1 first, so the store has to take the next
    // number.
    const std::string aside = path + ".unreadable-2";
    // Only a regular file is read: reading a FIFO would block, and a directory has no bytes. The
    // copy is taken before the open, which may move the file away.
    const bool regular = fs::is_regular_file(path);
    const std::string original = regular ? readBytes(path) : "";
    testing::internal::CaptureStderr();
    auto store = KeyValueStore::open(path);
    const std::string err = testing::internal::GetCapturedStderr();
    // For a directory or a FIFO it is enough that something now stands under the new name; there
    // are no bytes to compare.
    const bool moved = fs::exists(aside) && (!regular || readBytes(aside) == original);
    // Judged before the probe write below, so it speaks of the open alone. An empty file gives 0
    // both here and for moved, because the open fills it with a new store in place.
    const bool kept = regular && fs::is_regular_file(path) && readBytes(path) == original;
    const int hint = store->getInt("no_of_hint", 0);
    const bool persistent = store->isPersistent();
    // The capture is over, and a store that cannot save the probe would warn, so the rest runs
    // muted.
    eng::setWarningsSilenced(eng::LogCategory::Store, true);
    store->setInt("probe", 1);
    store->flush();
    store.reset();
    // The first store was destroyed just above, so the probe can only come from the file. A store
    // that lives in memory is not opened again and counts as not saved.
    const bool saved = persistent && KeyValueStore::open(path)->getInt("probe", 0) == 1;
    eng::setWarningsSilenced(eng::LogCategory::Store, false);
    // Everything goes into one plain string, so the result can also travel through the pipe of
    // runUnprivileged.
    return "moved=" + std::to_string(moved) + " kept=" + std::to_string(kept) +
           " hint=" + std::to_string(hint) + " persistent=" + std::to_string(persistent) +
           " saved=" + std::to_string(saved) + "\n" + err;
}

TEST_F(StoreTest, EveryDamagedOrOddStoreFileGivesItsOutcome) {
    using Release = std::function<void()>;
    struct Case {
        const char* name;
        // Prepares the path and returns what has to be let go after the open, or an empty function
        // when nothing is held.
        std::function<Release(const std::string& path)> make;
        const char* gives;
        const char* warns;  // "" = nothing at all on stderr
        // Set where the outcome rests on directory permissions, which do not bind root.
        bool unprivileged = false;
    };
    // Makes a good store with no_of_hint = 7 first and then damages it, so a hint of 0 in the
    // outcome means that the value was lost on the way. The damage is captured by value because
    // the returned lambda outlives this call.
    const auto store = [](std::function<void(const std::string&)> damage) {
        return [damage](const std::string& p) -> Release {
            makeStore(p);
            damage(p);
            return {};
        };
    };
    // Works out the new length from the present one, so n / 2 cuts the file in half and n - 4096
    // takes off one page, whatever its size.
    const auto truncateTo = [store](std::function<std::uintmax_t(std::uintmax_t)> size) {
        return store([size](const std::string& p) { fs::resize_file(p, size(fs::file_size(p))); });
    };
    const auto flipAt = [store](std::size_t offset) {
        return store([offset](const std::string& p) { flipByte(p, offset); });
    };
    // Only the pointer is captured, which is enough for string literals, as they last as long as
    // the program.
    const auto database = [](const char* sql) {
        return [sql](const std::string& p) -> Release {
            makeDatabase(p, sql);
            return {};
        };
    };
    const char* movedEmpty = "moved=1 kept=0 hint=0 persistent=1 saved=1";
    const char* intact = "moved=0 kept=1 hint=7 persistent=1 saved=1";
    // The rows are read and the store still counts as persistent, but the probe is gone after a
    // reopen: changes live in memory only.
    const char* readNotSaved = "moved=0 kept=1 hint=7 persistent=1 saved=0";
    const char* movedAside = "cannot use the store file";
    // Two offsets below are worked out. With pages of 4096 bytes, offset 4096 is the first byte of
    // the second page. A row's key and type name lie side by side in the file, so "no_of_hintint"
    // finds the row of no_of_hint; the key has 10 characters, and + 10 lands on the i of "int".
    const Case cases[] = {
        {"empty file: a new store", truncateTo([](auto) { return 0; }),
         "moved=0 kept=0 hint=0 persistent=1 saved=1", ""},
        {"cut inside the header", truncateTo([](auto) { return 50; }), movedEmpty, movedAside},
        {"cut after the header", truncateTo([](auto) { return 100; }), movedEmpty, movedAside},
        {"only the first page", truncateTo([](auto) { return 4096; }), movedEmpty, movedAside},
        {"cut in half", truncateTo([](auto n) { return n / 2; }), movedEmpty, movedAside},
        {"last page missing", truncateTo([](auto n) { return n - 4096; }), movedEmpty, movedAside},
        {"flipped byte in the magic", flipAt(0), movedEmpty, movedAside},
        {"flipped page size", flipAt(16), movedEmpty, movedAside},
        {"flipped b-tree page type", flipAt(4096), movedEmpty, movedAside},
        {"flipped byte in a row's type name",
         store([](const std::string& p) { flipByte(p, readBytes(p).find("no_of_hintint") + 10); }),
         "moved=0 kept=1 hint=0 persistent=1 saved=1", "1 row(s) of an unknown type"},
        {"garbage bytes",
         [](const std::string& p) -> Release {
             std::string junk;
             // The bytes are the same in every run: 0x00, 0xef, 0xde and so on. As 7919 is odd,
             // all 256 byte values turn up.
             for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919) & 0xff);
             writeBytes(p, junk);
             return {};
         },
         movedEmpty, movedAside},
        {"text file",
         [](const std::string& p) -> Release {
             writeBytes(p, "no_of_hint=3\nWrong_Spot_Time=5\n");
             return {};
         },
         movedEmpty, movedAside},
        {"foreign schema",
         database("CREATE TABLE settings (name TEXT, value TEXT); INSERT INTO settings "
                  "VALUES ('no_of_hint', '7');"),
         movedEmpty, "no table \"kv\""},
        {"kv table with other columns",
         database("CREATE TABLE kv (k TEXT, v TEXT); INSERT INTO kv VALUES ('no_of_hint', '7');"),
         movedEmpty, "has the columns (k,v)"},
        {"a view named kv",
         database("CREATE VIEW kv AS SELECT 'no_of_hint' AS key, 'int' AS type, 7 AS value"),
         movedEmpty, "\"kv\" is a view"},
        // The rows are the player's: they go on in a new file, the old one is kept aside.
        {"a trigger that refuses writes", store([](const std::string& p) {
             makeDatabase(p,
                          "CREATE TRIGGER refuse BEFORE INSERT ON kv "
                          "BEGIN SELECT RAISE(ABORT, 'no'); END");
         }),
         "moved=1 kept=0 hint=7 persistent=1 saved=1", "trigger \"refuse\""},
        {"a directory",
         [](const std::string& p) -> Release {
             fs::create_directory(p);
             return {};
         },
         movedEmpty, "it is a directory"},
        {"a FIFO",
         [](const std::string& p) -> Release {
             ::mkfifo(p.c_str(), 0600);
             return {};
         },
         movedEmpty, "it is a FIFO"},
        // A lock is no damage: the file stays as it is, whatever the wait.
        {"locked by another process",
         [](const std::string& p) {
             makeStore(p);
             // 60 seconds is longer than the alarm set for each case, so the outcome cannot come
             // from the lock running out; the returned release ends it.
             return holdLock(p, 60'000);
         },
         "moved=0 kept=1 hint=0 persistent=0 saved=0", "locked by another program"},
        {"a lock let go within the retries",
         [](const std::string& p) {
             makeStore(p);
             // The holder lets go by itself after 400 ms, so a store that keeps trying gets in,
             // finds 7 and has nothing to warn about.
             return holdLock(p, 400);
         },
         intact, ""},
        {"read-only data directory",
         [](const std::string& p) -> Release {
             // The store is made while the directory can still be written. Afterwards 0644 lets
             // the other user read the file, and 0555 keeps that user from making a log or an
             // index beside it.
             makeStore(p);
             ::chmod(p.c_str(), 0644);
             ::chmod(fs::path(p).parent_path().c_str(), 0555);
             return {};
         },
         readNotSaved, "is read-only", true},
        // What a killed run left, in a directory that cannot be written now: the WAL holds
        // no_of_hint = 9 and must be read, with or without its index beside it.
        {"read-only data directory with a WAL and -shm",
         [](const std::string& p) -> Release {
             makeStore(p);
             killWriterAfterFlush(p);
             ::chmod(fs::path(p).parent_path().c_str(), 0555);
             return {};
         },
         "moved=0 kept=1 hint=9 persistent=1 saved=0", "is read-only", true},
        {"read-only data directory with a WAL and no -shm",
         [](const std::string& p) -> Release {
             makeStore(p);
             killWriterAfterFlush(p);
             // Has to come before the chmod, because deleting a name needs write permission on its
             // directory.
             fs::remove(p + "-shm");
             ::chmod(fs::path(p).parent_path().c_str(), 0555);
             return {};
         },
         "moved=0 kept=1 hint=9 persistent=1 saved=0", "is read-only", true},
        {"leftover WAL and -shm",
         [](const std::string& p) -> Release {
             makeStore(p);
             killWriterAfterFlush(p);
             return {};
         },
         "moved=0 kept=1 hint=9 persistent=1 saved=1", ""},
        {"leftover WAL cut in its commit frame",
         [](const std::string& p) -> Release {
             makeStore(p);
             killWriterAfterFlush(p);
             // Without its last 100 bytes the log no longer holds a whole commit for the 9. SQLite
             // passes over such a tail, so the 7 in the database file counts.
             fs::resize_file(p + "-wal", fs::file_size(p + "-wal") - 100);
             return {};
         },
         intact, ""},
        {"leftover WAL beside a garbage -shm",
         [](const std::string& p) -> Release {
             makeStore(p);
             killWriterAfterFlush(p);
             // The length stays the same, so only the content is wrong. The index can be rebuilt
             // from the log, and the 9 must come back.
             writeBytes(p + "-shm", std::string(fs::file_size(p + "-shm"), 'x'));
             return {};
         },
         "moved=0 kept=1 hint=9 persistent=1 saved=1", ""},
        {"a directory named like the WAL",
         [](const std::string& p) -> Release {
             makeStore(p);
             // Takes the name the log needs: the rows in the database file can still be read, but
             // no change can be saved.
             fs::create_directory(p + "-wal");
             return {};
         },
         readNotSaved, "-wal\" is a directory, not a file"},
        {"a directory named like the WAL and no store",
         [](const std::string& p) -> Release {
             fs::create_directory(p + "-wal");
             return {};
         },
         "moved=0 kept=0 hint=0 persistent=0 saved=0", "cannot be read; the store lives in memory"},
        {"a FIFO named like the WAL",
         [](const std::string& p) -> Release {
             makeStore(p);
             ::mkfifo((p + "-wal").c_str(), 0600);
             return {};
         },
         readNotSaved, "-wal\" is a FIFO, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(dir_.c_str(), 0700);
        // Has to follow the chmod above: a case may have left the directory without write
        // permission, and an ordinary user could not empty it then.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        // An earlier moved-aside file must survive untouched.
        writeBytes(path_ + ".unreadable-1", "earlier");
        // A FIFO or a lock must never hold start-up: a hang fails here, not at the suite timeout.
        ::alarm(30);
        // Kept until the open has been observed, since calling it ends the lock.
        const Release release = c.make(path_);
        const std::string path = path_;
        const std::string seen = c.unprivileged
                                     ? runUnprivileged([path] { return observeOpen(path); })
                                     : observeOpen(path);
        if (release) release();
        ::alarm(0);
        // The outcome is the first line and the stderr text the rest. A report such as "child
        // crashed" has no newline: find gives npos, the whole text is taken as the outcome and
        // matches no case, and the size test on the next line keeps the second substr within the
        // string.
        const std::string gives = seen.substr(0, seen.find('\n'));
        const std::string err = seen.substr(gives.size() + (gives.size() < seen.size()));
        EXPECT_EQ(gives, c.gives) << err;
        if (*c.warns == '\0')
            EXPECT_EQ(err, "");
        else
            EXPECT_NE(err.find(c.warns), std::string::npos) << err;
        // However odd the file is, the open may print one line at most.
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(readBytes(path_ + ".unreadable-1"), "earlier");
    }
}

TEST_F(StoreTest, RowsOfAnUnknownTypeReadAsDefaultsAndStayInTheFile) {
    {
        auto store = KeyValueStore::open(path_);
        store->setInt("good", 1);
        store->flush();
    }
    // Three rows that cannot be taken as they are: a type name the store does not know, an int
    // beyond 32 bits (5,000,000,000 against a largest value of 2,147,483,647) and text under the
    // type int.
    makeDatabase(path_,
                 "INSERT INTO kv VALUES ('odd', 'colour', 'red'), ('big', 'int', 5000000000), "
                 "('mixed', 'int', 'x');");
    testing::internal::CaptureStderr();
    {
        auto store = KeyValueStore::open(path_);
        EXPECT_EQ(store->getInt("good", 0), 1);
        EXPECT_EQ(store->getInt("big", -1), -1);
        EXPECT_EQ(store->getInt("mixed", -1), -1);
        // Only the good row is listed, while rawKeys below still finds all four in the file: rows
        // that are passed over are not deleted.
        EXPECT_EQ(store->entries().size(), 1u);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("3 row(s) of an unknown type or value"), std::string::npos) << err;
    EXPECT_EQ(rawKeys(path_).size(), 4u);
}

// --- Places that cannot be written ---------------------------------------------------------------

TEST_F(StoreTest, MissingDirectoriesAreMade) {
    // Neither xdg nor velmora exists yet, so two levels have to be made before the file.
    const std::string deep = dir_ + "/xdg/velmora/store.sqlite";
    auto store = KeyValueStore::open(deep);
    EXPECT_TRUE(store->isPersistent());
    store->setInt("temp", 1);
    store->flushAndWait();
    EXPECT_EQ(KeyValueStore::open(deep)->getInt("temp", 0), 1);
}

TEST_F(StoreTest, APlaceWhereNoFileCanBeMadeGivesAMemoryOnlyStore) {
    // A regular file where a directory should be: not even root can create below it.
    writeBytes(dir_ + "/file", "x");
    testing::internal::CaptureStderr();
    auto store = KeyValueStore::open(dir_ + "/file/velmora/store.sqlite");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("velmora: store: cannot create the store file"), std::string::npos) << err;
    EXPECT_FALSE(store->isPersistent());
    EXPECT_EQ(store->path(), "");
    store->setInt("no_of_hint", 3);
    store->flush();
    // Without a file the store goes on in memory: the flush must neither lose the value nor get in
    // the way.
    EXPECT_EQ(store->getInt("no_of_hint", 0), 3);

    // No name at all: memory as well, without a file anywhere.
    EXPECT_FALSE(KeyValueStore::open("")->isPersistent());
}

TEST_F(StoreTest, AStoreInAReadOnlyDirectoryIsReadAndKeepsChangesInMemory) {
    {
        auto store = KeyValueStore::open(path_);
        store->setInt("no_of_hint", 7);
        store->checkpoint();
    }
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    const std::string before = readBytes(path_);
    const std::string path = path_;
    const std::string dir = dir_;
    // Returns the first problem as text instead of using EXPECT: run as root, this is a forked
    // child, where a recorded gtest failure would be lost.
    const std::string problem = runUnprivileged([path, dir]() -> std::string {
        eng::setWarningsSilenced(eng::LogCategory::Store, true);
        auto store = KeyValueStore::open(path);
        if (store->getInt("no_of_hint", 0) != 7) return "the stored value was not read";
        store->setInt("no_of_hint", 8);
        if (store->flushAndWait()) return "a flush into a read-only file said it was saved";
        // A change that could not be saved has to stay dirty, or a later flush would have nothing
        // to retry.
        if (!store->hasPendingWrites()) return "a failed flush dropped the dirty mark";
        if (store->getInt("no_of_hint", 0) != 8) return "the new value was lost from memory";
        // A new file cannot be made there: memory only.
        auto fresh = KeyValueStore::open(dir + "/other.sqlite");
        if (fresh->isPersistent()) return "a store was created in a read-only directory";
        fresh->setInt("x", 1);
        fresh->flush();
        if (fresh->getInt("x", 0) != 1) return "the memory-only store lost a value";
        return "";
    });
    // Needed when the body ran in this very process; after a fork the muting was the child's
    // alone.
    eng::setWarningsSilenced(eng::LogCategory::Store, false);
    EXPECT_EQ(problem, "");
    // Compared with == inside EXPECT_TRUE, so a failure prints the short message and not two whole
    // database files.
    EXPECT_TRUE(readBytes(path_) == before) << "the read-only file was changed";
    // Lack of write permission is no damage, so the file must not be moved aside.
    EXPECT_FALSE(fs::exists(path_ + ".unreadable-1"));
}

TEST_F(StoreTest, AFailedFlushWarnsOnceKeepsTheValuesAndIsRetried) {
    auto store = KeyValueStore::open(path_);
    store->setInt("Wrong_Spot_Time", 5);
    store->flushAndWait();

    // Another connection holds the write lock, as a full disk would refuse the write.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    testing::internal::CaptureStderr();
    store->setInt("Wrong_Spot_Time", 8);
    EXPECT_FALSE(store->flushAndWait());
    // The first failure warned of 1 change. Now two are pending and the flush fails again, but it
    // must stay silent: one warning covers the whole time the file refuses.
    store->setInt("no_of_hint", 3);
    EXPECT_FALSE(store->flushAndWait());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("velmora: store: cannot save 1 change(s)"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot save 2"), std::string::npos) << "warned twice: " << err;
    EXPECT_TRUE(store->hasPendingWrites());
    EXPECT_EQ(store->getInt("Wrong_Spot_Time", 0), 8);

    // Ends the lock. Nothing is written to the store in between, so the next flush has to save
    // both waiting values, 8 and 3, from what it kept.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(store->flushAndWait());
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("accepts changes again"), std::string::npos) << err;
    EXPECT_FALSE(store->hasPendingWrites());
    store.reset();
    auto reopened = KeyValueStore::open(path_);
    EXPECT_EQ(reopened->getInt("Wrong_Spot_Time", 0), 8);
    EXPECT_EQ(reopened->getInt("no_of_hint", 0), 3);
}

// A process-default SQLite file system that is the real one except for its sleep: once armed,
// the first connection to sleep in a busy wait (a flush waiting for the write lock) says so and
// stays asleep until let go. Connections opened while it is installed use it.
class GatedSleepVfs {
public:
    GatedSleepVfs() {
        // Null asks for the present default. This has to be looked up before the registration
        // below, as afterwards it would be this copy, and sleep would call itself.
        real_ = sqlite3_vfs_find(nullptr);
        // Copies the whole table of functions and then replaces only the name and the sleep, so
        // file access stays the real one's.
        vfs_ = *real_;
        vfs_.zName = "velmora-gated-sleep";
        vfs_.xSleep = &GatedSleepVfs::sleep;
        // Set before the registration, because sleep reads it and may be called as soon as a
        // connection uses the copy.
        current_ = this;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~GatedSleepVfs() {
        // Wakes a connection that is still held before the mutex and the condition variable it
        // waits on go away.
        release();
        sqlite3_vfs_unregister(&vfs_);
        current_ = nullptr;
    }
    void arm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = true;
    }
    // Until a connection sleeps or `gaveUp` (checked when woken by notify) is true.
    bool waitForSleeper(const std::atomic<bool>& gaveUp) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The second way out keeps the test from hanging when the flush ends without having slept;
        // the caller then gets false.
        woken_.wait(lock, [&] { return asleep_ || gaveUp.load(); });
        return asleep_;
    }
    void notify() {
        // Locked although nothing changes here: gaveUp is set outside the mutex, and without the
        // lock the waiter could find it false and then miss the notify.
        std::lock_guard<std::mutex> lock(mutex_);
        woken_.notify_all();
    }
    // Clears armed_, so a held sleeper goes on and later sleeps pass straight through. asleep_
    // stays true, so one object serves for a single hold.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
        woken_.notify_all();
    }

private:
    // SQLite takes a plain function pointer, so this is static and finds its object through
    // current_. For that reason only one gate may be installed at a time.
    static int sleep(sqlite3_vfs*, int microseconds) {
        GatedSleepVfs& self = *current_;
        {
            std::unique_lock<std::mutex> lock(self.mutex_);
            if (self.armed_) {
                self.asleep_ = true;
                self.woken_.notify_all();
                self.woken_.wait(lock, [&] { return !self.armed_; });
            }
        }
        // Gets the real file system's own pointer, not the copy's. The mutex is already free here,
        // so the real sleep holds up nobody.
        return self.real_->xSleep(self.real_, microseconds);
    }

    static inline GatedSleepVfs* current_ = nullptr;
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    std::mutex mutex_;
    std::condition_variable woken_;
    bool armed_ = false;
    bool asleep_ = false;
};

// The flush copies the dirty values, then waits for the file; a write meanwhile must not be
// marked saved by the flush that carried the older value.
TEST_F(StoreTest, AKeyWrittenAgainWhileItsFlushWaitsStaysPendingThreads) {
    // Declared before the store, so it is installed when the store opens its connection and, with
    // destruction in reverse order, is still there when the store closes it.
    GatedSleepVfs vfs;
    auto store = KeyValueStore::open(path_);
    store->setInt("no_of_hint", 1);
    store->flushAndWait();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // Takes the write lock at once, before anything is written, so the store's flush has to wait.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->setInt("no_of_hint", 2);
    // Armed only now, so a wait while opening or during the first flush would not be caught by
    // mistake.
    vfs.arm();
    std::atomic<bool> flushReturned{false};
    std::thread flusher([&] {
        store->flushAndWait();
        // Set before the notify, so that the waiter finds it true when it wakes.
        flushReturned = true;
        vfs.notify();
    });
    const bool waited = vfs.waitForSleeper(flushReturned);
    // The flush is asleep with the 2 it has copied. This 3 comes after the copy, so it must still
    // be dirty when that flush ends.
    store->setInt("no_of_hint", 3);
    // The lock goes before the sleeper is let go, so the flush finds the file free when it tries
    // again.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    vfs.release();
    flusher.join();
    // Checked only after the join, since leaving the test with a thread that is still joinable
    // would end the whole process.
    ASSERT_TRUE(waited) << "the flush never waited for the write lock";

    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT value FROM kv WHERE key = 'no_of_hint'", -1, &st,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2) << "the waiting flush saved the value it had copied";
    sqlite3_finalize(st);
    sqlite3_close(other);
    EXPECT_TRUE(store->hasPendingWrites());
    EXPECT_EQ(store->getInt("no_of_hint", 0), 3);

    store->flush();
    EXPECT_FALSE(store->hasPendingWrites());
    store.reset();
    EXPECT_EQ(KeyValueStore::open(path_)->getInt("no_of_hint", 0), 3);
}

TEST_F(StoreTest, TheCommitListenerHearsOfEveryFlushThatReachedTheFile) {
    auto store = KeyValueStore::open(path_);
    int commits = 0;
    // The count is read only after a flushAndWait has returned, when the commit it waited for is
    // over.
    store->setCommitListener([&commits] { ++commits; });
    store->flushAndWait();
    EXPECT_EQ(commits, 0) << "nothing was dirty";
    store->setInt("no_of_hint", 3);
    store->setInt("Level_no", 2);
    store->flushAndWait();
    EXPECT_EQ(commits, 1) << "one transaction, one call";
    store->setInt("no_of_hint", 3);
    store->flushAndWait();
    EXPECT_EQ(commits, 1) << "the value the file holds already";

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    eng::setWarningsSilenced(eng::LogCategory::Store, true);
    // The refused 4 stays dirty. The last flushAndWait therefore commits it without a new write
    // and takes the count from 1 to 2.
    store->setInt("no_of_hint", 4);
    store->flushAndWait();
    EXPECT_EQ(commits, 1) << "a refused flush wrote nothing";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    store->flushAndWait();
    eng::setWarningsSilenced(eng::LogCategory::Store, false);
    EXPECT_EQ(commits, 2) << "the retry did";
}

// --- Durability ----------------------------------------------------------------------------------

TEST_F(StoreTest, AFlushSurvivesAProcessKilledWithoutClosingTheStore) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened in the child, after the fork, because an SQLite connection must not be carried
        // across one.
        auto store = KeyValueStore::open(path_);
        store->setInt("Wrong_Spot_Time", 8);
        store->setString("Velmora_Theme_NAME", "Market_");
        store->flushAndWait();
        store->setInt("no_of_hint", 99);  // written, never flushed
        // No destructor, no close, no checkpoint: the process just ends.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The last connection to close normally removes the log, so finding it here shows that the
    // child ended without closing the store.
    EXPECT_TRUE(fs::exists(path_ + "-wal"));
    auto store = KeyValueStore::open(path_);
    EXPECT_EQ(store->getInt("Wrong_Spot_Time", 0), 8);
    EXPECT_EQ(store->getString("Velmora_Theme_NAME", ""), "Market_");
    EXPECT_EQ(store->getInt("no_of_hint", 0), 0);
}

TEST_F(StoreTest, CheckpointMovesTheLogIntoTheDatabaseFile) {
    auto store = KeyValueStore::open(path_);
    store->setInt("temp", 1);
    store->checkpoint();
    EXPECT_FALSE(store->hasPendingWrites());
    // Empty and not absent: the store is still open and keeps its log file.
    EXPECT_EQ(fs::file_size(path_ + "-wal"), 0u);
    // The database file alone now holds the value.
    const std::string copy = dir_ + "/copy.sqlite";
    // Only the database file is copied, under a name that has no log beside it, so a value still
    // in the log would be missing from the copy.
    fs::copy_file(path_, copy);
    EXPECT_EQ(KeyValueStore::open(copy)->getInt("temp", 0), 1);
}

// A flush that grows the log past the checkpoint threshold (about 1000 pages).
void writeALargeBatch(KeyValueStore& store, int round) {
    // 1500 values of 4000 bytes are about 6 MB, or some 1500 pages of 4096 bytes, which is above
    // the threshold. The letter moves on with k and round, so neighbouring keys and different
    // rounds can be told apart.
    for (int k = 0; k < 1500; ++k)
        store.setString("level_note[" + std::to_string(k) + "]",
                        std::string(4000, static_cast<char>('a' + (k + round) % 26)));
    store.flush();
}

TEST_F(StoreTest, AGrowingLogIsCopiedIntoTheFileOffTheFlushingThreads) {
    auto store = KeyValueStore::open(path_);
    writeALargeBatch(*store, 0);
    // Looks every 10 ms, up to 1000 times, so about 10 seconds at most, and stops at the first
    // checkpoint counted. The assertion turns a timeout into a failure.
    for (int i = 0; i < 1000 && store->backgroundCheckpoints() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(store->backgroundCheckpoints(), 1);
    // The database file alone now holds what was flushed.
    const std::string copy = dir_ + "/copy.sqlite";
    fs::copy_file(path_, copy);
    auto copied = KeyValueStore::open(copy);
    // The last key written: 1499 % 26 is 17, so the value is the letter r 4000 times.
    EXPECT_EQ(copied->getString("level_note[1499]", ""), std::string(4000, 'a' + 1499 % 26));
    // Small flushes afterwards stay in the log and do not wake the worker again.
    const int before = store->backgroundCheckpoints();
    store->setInt("no_of_hint", 4);
    store->flush();
    // Leaves time for a worker woken by mistake to run before the count is compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(store->backgroundCheckpoints(), before);
}

TEST_F(StoreTest, EveryFlushSurvivesAKillDuringTheWorkersCheckpoint) {
    // Killed at once, and at moments the checkpoint is likely under way.
    for (int delayUs : {0, 200, 2000, 10000}) {
        // The delay is also the round that picks the letters and the value stored under "round",
        // so data left by an earlier turn cannot pass for this one's. At 200, level_note[7] is
        // made of (7 + 200) % 26 = 25, the letter z.
        SCOPED_TRACE(delayUs);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = KeyValueStore::open(path_);
            writeALargeBatch(*store, delayUs);
            store->setInt("round", delayUs);
            store->flushAndWait();
            ::usleep(static_cast<useconds_t>(delayUs));
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        auto store = KeyValueStore::open(path_);
        EXPECT_EQ(store->getInt("round", -1), delayUs);
        EXPECT_EQ(store->getString("level_note[7]", ""),
                  std::string(4000, static_cast<char>('a' + (7 + delayUs) % 26)));
        // 1500 notes and "round". Later turns write the same keys again, so the number does not
        // grow.
        EXPECT_EQ(store->entries().size(), 1501u);
    }
}

// --- Services ------------------------------------------------------------------------------------

TEST(ServicesTest, DefaultsUntilSetAndAgainAfterReset) {
    // The services are global to the process, so the test starts and ends with a reset to be
    // independent of its neighbours.
    eng::resetServices();
    EXPECT_FALSE(eng::store().isPersistent());
    EXPECT_NE(dynamic_cast<eng::SilentAudio*>(&eng::audio()), nullptr);
    EXPECT_FALSE(eng::hostBridge().findStaticMethod("c", "m", "()V").has_value());

    auto mine = KeyValueStore::openInMemory();
    // Taken before the move, which leaves mine empty. It serves only to compare addresses; the
    // store belongs to the services from then on.
    KeyValueStore* raw = mine.get();
    eng::setStore(std::move(mine));
    eng::store().setInt("no_of_hint", 2);
    EXPECT_EQ(&eng::store(), raw);
    eng::hostBridge().registerMethod("c", "m", "()V", eng::HostBridge::VoidFn([] {}));

    eng::resetServices();
    // The default made after the reset is a new store, so the 2 written above is gone.
    EXPECT_EQ(eng::store().getInt("no_of_hint", 0), 0);
    EXPECT_FALSE(eng::hostBridge().findStaticMethod("c", "m", "()V").has_value());
}

// The host's threads hold the store while the main thread replaces it (a second start): the old
// store lives until they let go, and their committed writes are in its file.
TEST(ServicesTest, SixteenThreadsKeepTheStoreTheyHoldWhileItIsReplaced) {
    char pattern[] = "/tmp/velmora-services-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    eng::resetServices();
    std::atomic<bool> stop{false};
    std::atomic<int> durable{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        // t is captured by value, since the loop variable changes and ends while the threads are
        // running.
        threads.emplace_back([&stop, &durable, t] {
            for (int n = 0; !stop.load(); ++n) {
                // The shared pointer keeps this store alive for one turn, even when setStore
                // replaces it in the middle. The reference that store() gives would not.
                const std::shared_ptr<KeyValueStore> held = eng::sharedStore();
                held->setInt("thread" + std::to_string(t), n);
                if (held->flushAndWait()) ++durable;
                EXPECT_EQ(held->getInt("thread" + std::to_string(t), -1), n);
            }
        });
    }
    // Four files are used in turn, so round 4 opens store0.sqlite again while some thread may
    // still hold the earlier store on that file.
    for (int round = 0; round < 100; ++round)
        eng::setStore(KeyValueStore::open(dir + "/store" + std::to_string(round % 4) + ".sqlite"));
    stop = true;
    for (auto& t : threads) t.join();
    // No exact number can be asked for, as the turns the threads manage depend on scheduling; one
    // saved flush shows that the path was taken.
    EXPECT_GT(durable.load(), 0);
    // Lets go of the last store before the directory under it is removed.
    eng::resetServices();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Calls kept while the store is not open yet are counted, not queued: 16 threads calling all the
// time while the store is set settle once, with every call counted once, and then run directly.
int settledCalls = 0, settles = 0;  // settled under the hold's lock
// Atomic, unlike the two counters above, because the sixteen threads call directCall at the same
// time.
std::atomic<int> directCalls{0};
// kept is the number of calls counted while the store was not set. Counting the settles apart from
// the calls shows both that this happens once and that no call is lost.
void settleKeptCalls(int kept) {
    ++settles;
    settledCalls += kept;
}
void directCall() { ++directCalls; }

TEST(ServicesTest, KeptCallsOfSixteenThreadsSettleOnceWhenTheStoreIsSetThreads) {
    eng::resetServices();
    // Comes before the threads start, so their first calls are kept and not run directly.
    eng::holdStoreWorkUntilSet();
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                eng::runWithStore(&directCall, &settleKeptCalls);
                // The test's own tally, made apart from the service's counting, to hold the sum
                // below against.
                ++calls;
            }
        });
    }
    // Gives kept calls time to pile up; the pause after setStore does the same for direct ones.
    // Both kinds are then checked to be above 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    eng::setStore(KeyValueStore::openInMemory());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(settles, 1);
    EXPECT_GT(settledCalls, 0);
    EXPECT_GT(directCalls.load(), 0);
    // Each call must end up in exactly one of the two counts: one lost would make the sum too
    // small, one both kept and run too large.
    EXPECT_EQ(settledCalls + directCalls.load(), calls.load());
    eng::resetServices();
}

TEST(ServicesTest, TheDefaultIsMadeOnceWhenThreadsAskFirst) {
    eng::resetServices();
    // One slot for each thread, so no two of them write to the same place and no lock is needed.
    eng::KeyValueStore* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = &eng::store(); });
    for (auto& t : threads) t.join();
    // Two defaults made in a race would show here as different addresses.
    for (auto* s : seen) EXPECT_EQ(s, seen[0]);
    eng::resetServices();
}

}  // namespace

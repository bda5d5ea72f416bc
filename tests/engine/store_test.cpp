// The persistent store: typed round trips across a reopen, flush semantics, cross-type reads,
// byte-exact keys, two writer threads, unreadable files moved aside, unwritable places, and
// durability against a killed process.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/recording_audio.h"
#include "engine/base/log.h"
#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "engine/store/key_value_store.h"

namespace fs = std::filesystem;
using eng::KeyValueStore;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmora-store-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/store.sqlite";
    }
    void TearDown() override {
        ::chmod(dir_.c_str(), 0700);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string dir_;
    std::string path_;
};

// Runs `body` where file permissions apply: as root (which ignores them) in a child process that
// has dropped to an unprivileged user. The body returns "" on success or what went wrong.
std::string runUnprivileged(const std::function<std::string()>& body) {
    if (::geteuid() != 0) return body();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string result;
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            result = "cannot drop privileges";
        else
            result = body();
        if (::write(pipeFds[1], result.data(), result.size()) < 0) _exit(3);
        _exit(result.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "child crashed";
    return result;
}

// The rows as SQLite itself holds them, bypassing the store.
std::vector<std::string> rawKeys(const std::string& path) {
    std::vector<std::string> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key FROM kv ORDER BY key", -1, &st, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                keys.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return keys;
}

// --- Round trips ------------------------------------------------------------------------------

struct TypedCase {
    const char* name;
    std::function<void(KeyValueStore&)> write;
    std::function<void(const KeyValueStore&)> expect;
    KeyValueStore::Type type;
    const char* printed;
};

std::vector<TypedCase> typedCases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string withNul("a\0b", 3);
    const std::string big(100000, 'x');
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
        auto store = KeyValueStore::open(path_);
        ASSERT_TRUE(store->isPersistent());
        for (const auto& c : cases) c.write(*store);
        store->flush();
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
        store->setString("retyped", "text");
        store->setInt("retyped", 9);
        store->flush();
        store->setInt("kept", 3);  // never flushed: lost, as in a killed process
        store->setBool("unflushed", true);
        EXPECT_TRUE(store->hasPendingWrites());
        // Reads see unflushed writes at once.
        EXPECT_EQ(store->getInt("kept", 0), 3);
        eng::setWarningsSilenced(eng::LogCategory::Store, true);
    }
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
    store.reset();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("velmora: store: 1 change(s) were never flushed"), std::string::npos) << err;
    EXPECT_NE(err.find("LoadingBarVALUE_3"), std::string::npos) << err;
}

// --- Defaults and cross-type reads --------------------------------------------------------------

TEST_F(StoreTest, AReadUnderAnotherTypeOrOfAMissingKeyGivesTheDefault) {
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
        fs::remove(path_);
        {
            auto store = KeyValueStore::open(path_);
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

// --- Keys are bytes -----------------------------------------------------------------------------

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
        for (std::size_t i = 0; i < keys.size(); ++i)
            store->setInt(keys[i], static_cast<std::int32_t>(i + 1));
        store->flush();
    }
    auto store = KeyValueStore::open(path_);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store->getInt(keys[i], 0), static_cast<std::int32_t>(i + 1)) << i;
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(rawKeys(path_), sorted);
    EXPECT_EQ(store->entries().size(), keys.size());
}

// --- Threads ------------------------------------------------------------------------------------

TEST_F(StoreTest, TwoWriterThreadsAndAReaderThreadsLoseNothing) {
    constexpr int kPerThread = 400;
    {
        auto store = KeyValueStore::open(path_);
        auto writer = [&store](const std::string& prefix) {
            for (int i = 0; i < kPerThread; ++i) {
                store->setInt(prefix + std::to_string(i), i);
                store->setInt(prefix + "counter", i);
                if (i % 25 == 0) store->flush();
            }
            store->flush();
        };
        std::atomic<bool> done{false};
        std::thread reader([&] {
            // A counter never goes backwards while its writer runs.
            std::int32_t last = -1;
            while (!done.load()) {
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
        done = true;
        reader.join();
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

// --- Unreadable files ---------------------------------------------------------------------------

void makeDatabase(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(StoreTest, AnUnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const std::string& p) {
             std::string junk;
             for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919) & 0xff);
             writeBytes(p, junk);
         }},
        {"text file",
         [](const std::string& p) { writeBytes(p, "no_of_hint=3\nWrong_Spot_Time=5\n"); }},
        {"truncated database",
         [](const std::string& p) {
             {
                 auto store = KeyValueStore::open(p);
                 for (int i = 0; i < 2000; ++i)
                     store->setString("key" + std::to_string(i), std::string(100, 'v'));
                 store->checkpoint();
             }
             fs::resize_file(p, fs::file_size(p) / 2);
         }},
        {"database of another schema",
         [](const std::string& p) {
             makeDatabase(p,
                          "CREATE TABLE settings (name TEXT, value TEXT); INSERT INTO settings "
                          "VALUES ('a', 'b');");
         }},
        {"kv table with other columns",
         [](const std::string& p) {
             makeDatabase(
                 p, "CREATE TABLE kv (k TEXT, v TEXT); INSERT INTO kv VALUES ('no_of_hint', '3');");
         }},
        {"a directory", [](const std::string& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        c.make(path_);
        // An earlier moved-aside file must survive untouched.
        writeBytes(path_ + ".unreadable-1", "earlier");
        const bool wasDirectory = fs::is_directory(path_);
        const std::string original = wasDirectory ? "" : readBytes(path_);

        testing::internal::CaptureStderr();
        auto store = KeyValueStore::open(path_);
        const std::string err = testing::internal::GetCapturedStderr();

        const std::string aside = path_ + ".unreadable-2";
        EXPECT_NE(err.find("velmora: store: cannot read the store file \"" + path_ + "\""),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("moved it to \"" + aside + "\""), std::string::npos) << err;
        EXPECT_EQ(readBytes(path_ + ".unreadable-1"), "earlier");
        if (wasDirectory)
            EXPECT_TRUE(fs::is_directory(aside));
        else
            EXPECT_TRUE(readBytes(aside) == original)
                << "the moved-aside file differs from the original";

        // Defaults, and a working store at the original path.
        EXPECT_TRUE(store->entries().empty());
        EXPECT_EQ(store->getInt("no_of_hint", 0), 0);
        EXPECT_EQ(store->getInt("Wrong_Spot_Time", 5), 5);
        EXPECT_EQ(store->path(), path_);
        ASSERT_TRUE(store->isPersistent());
        store->setInt("no_of_hint", 4);
        store->flush();
        store.reset();
        EXPECT_EQ(KeyValueStore::open(path_)->getInt("no_of_hint", 0), 4);
    }
}

TEST_F(StoreTest, AnEmptyFileIsANewStoreNotAnUnreadableOne) {
    writeBytes(path_, "");
    testing::internal::CaptureStderr();
    auto store = KeyValueStore::open(path_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(path_ + ".unreadable-1"));
    store->setBool("IS_VFX_Sound", true);
    store->flush();
    EXPECT_TRUE(KeyValueStore::open(path_)->getBool("IS_VFX_Sound", false));
}

TEST_F(StoreTest, RowsOfAnUnknownTypeReadAsDefaultsAndStayInTheFile) {
    {
        auto store = KeyValueStore::open(path_);
        store->setInt("good", 1);
        store->flush();
    }
    makeDatabase(path_,
                 "INSERT INTO kv VALUES ('odd', 'colour', 'red'), ('big', 'int', 5000000000), "
                 "('mixed', 'int', 'x');");
    testing::internal::CaptureStderr();
    {
        auto store = KeyValueStore::open(path_);
        EXPECT_EQ(store->getInt("good", 0), 1);
        EXPECT_EQ(store->getInt("big", -1), -1);
        EXPECT_EQ(store->getInt("mixed", -1), -1);
        EXPECT_EQ(store->entries().size(), 1u);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("3 row(s) of an unknown type or value"), std::string::npos) << err;
    EXPECT_EQ(rawKeys(path_).size(), 4u);
}

// --- Places that cannot be written
// ----------------------------------------------------------------

TEST_F(StoreTest, MissingDirectoriesAreMade) {
    const std::string deep = dir_ + "/xdg/velmora/store.sqlite";
    auto store = KeyValueStore::open(deep);
    EXPECT_TRUE(store->isPersistent());
    store->setInt("temp", 1);
    store->flush();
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
    const std::string problem = runUnprivileged([path, dir]() -> std::string {
        eng::setWarningsSilenced(eng::LogCategory::Store, true);
        auto store = KeyValueStore::open(path);
        if (store->getInt("no_of_hint", 0) != 7) return "the stored value was not read";
        store->setInt("no_of_hint", 8);
        store->flush();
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
    eng::setWarningsSilenced(eng::LogCategory::Store, false);
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(readBytes(path_) == before) << "the read-only file was changed";
    EXPECT_FALSE(fs::exists(path_ + ".unreadable-1"));
}

TEST_F(StoreTest, AFailedFlushWarnsOnceKeepsTheValuesAndIsRetried) {
    auto store = KeyValueStore::open(path_);
    store->setInt("Wrong_Spot_Time", 5);
    store->flush();

    // Another connection holds the write lock, as a full disk would refuse the write.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    testing::internal::CaptureStderr();
    store->setInt("Wrong_Spot_Time", 8);
    store->flush();
    store->setInt("no_of_hint", 3);
    store->flush();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("velmora: store: cannot save 1 change(s)"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot save 2"), std::string::npos) << "warned twice: " << err;
    EXPECT_TRUE(store->hasPendingWrites());
    EXPECT_EQ(store->getInt("Wrong_Spot_Time", 0), 8);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    testing::internal::CaptureStderr();
    store->flush();
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("accepts changes again"), std::string::npos) << err;
    EXPECT_FALSE(store->hasPendingWrites());
    store.reset();
    auto reopened = KeyValueStore::open(path_);
    EXPECT_EQ(reopened->getInt("Wrong_Spot_Time", 0), 8);
    EXPECT_EQ(reopened->getInt("no_of_hint", 0), 3);
}

// --- Durability
// -----------------------------------------------------------------------------------

TEST_F(StoreTest, AFlushSurvivesAProcessKilledWithoutClosingTheStore) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = KeyValueStore::open(path_);
        store->setInt("Wrong_Spot_Time", 8);
        store->setString("Velmora_Theme_NAME", "Market_");
        store->flush();
        store->setInt("no_of_hint", 99);  // written, never flushed
        // No destructor, no close, no checkpoint: the process just ends.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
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
    EXPECT_EQ(fs::file_size(path_ + "-wal"), 0u);
    // The database file alone now holds the value.
    const std::string copy = dir_ + "/copy.sqlite";
    fs::copy_file(path_, copy);
    EXPECT_EQ(KeyValueStore::open(copy)->getInt("temp", 0), 1);
}

// A flush that grows the log past the checkpoint threshold (about 1000 pages).
void writeALargeBatch(KeyValueStore& store, int round) {
    for (int k = 0; k < 1500; ++k)
        store.setString("level_note[" + std::to_string(k) + "]",
                        std::string(4000, static_cast<char>('a' + (k + round) % 26)));
    store.flush();
}

TEST_F(StoreTest, AGrowingLogIsCopiedIntoTheFileOffTheFlushingThreads) {
    auto store = KeyValueStore::open(path_);
    writeALargeBatch(*store, 0);
    for (int i = 0; i < 1000 && store->backgroundCheckpoints() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(store->backgroundCheckpoints(), 1);
    // The database file alone now holds what was flushed.
    const std::string copy = dir_ + "/copy.sqlite";
    fs::copy_file(path_, copy);
    auto copied = KeyValueStore::open(copy);
    EXPECT_EQ(copied->getString("level_note[1499]", ""), std::string(4000, 'a' + 1499 % 26));
    // Small flushes afterwards stay in the log and do not wake the worker again.
    const int before = store->backgroundCheckpoints();
    store->setInt("no_of_hint", 4);
    store->flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(store->backgroundCheckpoints(), before);
}

TEST_F(StoreTest, EveryFlushSurvivesAKillDuringTheWorkersCheckpoint) {
    // Killed at once, and at moments the checkpoint is likely under way.
    for (int delayUs : {0, 200, 2000, 10000}) {
        SCOPED_TRACE(delayUs);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = KeyValueStore::open(path_);
            writeALargeBatch(*store, delayUs);
            store->setInt("round", delayUs);
            store->flush();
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
        EXPECT_EQ(store->entries().size(), 1501u);
    }
}

// --- Services
// -------------------------------------------------------------------------------------

TEST(ServicesTest, DefaultsUntilSetAndAgainAfterReset) {
    eng::resetServices();
    EXPECT_FALSE(eng::store().isPersistent());
    EXPECT_NE(dynamic_cast<eng::RecordingAudio*>(&eng::audio()), nullptr);
    EXPECT_FALSE(eng::hostBridge().findStaticMethod("c", "m", "()V").has_value());

    auto mine = KeyValueStore::openInMemory();
    KeyValueStore* raw = mine.get();
    eng::setStore(std::move(mine));
    eng::store().setInt("no_of_hint", 2);
    EXPECT_EQ(&eng::store(), raw);
    eng::hostBridge().registerMethod("c", "m", "()V", eng::HostBridge::VoidFn([] {}));

    eng::resetServices();
    EXPECT_EQ(eng::store().getInt("no_of_hint", 0), 0);
    EXPECT_FALSE(eng::hostBridge().findStaticMethod("c", "m", "()V").has_value());
}

TEST(ServicesTest, TheDefaultIsMadeOnceWhenThreadsAskFirst) {
    eng::resetServices();
    eng::KeyValueStore* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = &eng::store(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, seen[0]);
    eng::resetServices();
}

}  // namespace

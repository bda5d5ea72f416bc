// Sections: file (opening, validating and moving aside the database file), flush (writing dirty
// keys back), values (the in-memory map and typed access).
//
// The file holds one table, kv (key TEXT PRIMARY KEY, type TEXT, value): type is "bool", "int",
// "double" or "string", and value keeps SQLite's matching storage class (0/1 for bools; NULL for
// a NaN double), so `sqlite3 store.sqlite "SELECT * FROM kv"` shows the player's state.
#include "engine/store/key_value_store.h"

#include <fcntl.h>    // AT_FDCWD
#include <sqlite3.h>  // the database file
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include "engine/base/background_thread.h"
#include "engine/base/log.h"
#include "engine/base/portable.h"

namespace eng {
namespace {

using Value = std::variant<bool, std::int32_t, double, std::string>;

struct Slot {
    Value value;
    std::uint64_t version = 0;  // 0 until the key is read from the file or written
    bool dirty = false;         // written since the last flush took its value
};

// One key's value as a flush took it.
struct Pending {
    std::string key;
    Value value;
};

KeyValueStore::Type typeOf(const Value& v) {
    switch (v.index()) {
        case 0: return KeyValueStore::Type::Bool;
        case 1: return KeyValueStore::Type::Int;
        case 2: return KeyValueStore::Type::Double;
        default: return KeyValueStore::Type::String;
    }
}

std::string formatDouble(double d) {
    // Plain digits for everyday magnitudes (epoch seconds read "1800000000", not "1.8e+09");
    // the shortest form that reads back exactly either way.
    const double magnitude = std::fabs(d);
    const bool plain =
        std::isfinite(d) && magnitude < 1e16 && (magnitude == 0.0 || magnitude >= 1e-4);
#if VELMORA_HAVE_FLOAT_TO_CHARS
    char buffer[64];
    const auto result =
        plain ? std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
#else
    return portable::shortestDouble(d, plain);
#endif
}

std::string formatValue(const Value& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const std::int32_t* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (const double* d = std::get_if<double>(&v)) return formatDouble(*d);
    return std::get<std::string>(v);
}

std::optional<KeyValueStore::Type> parseTypeName(std::string_view name) {
    if (name == "bool") return KeyValueStore::Type::Bool;
    if (name == "int") return KeyValueStore::Type::Int;
    if (name == "double") return KeyValueStore::Type::Double;
    if (name == "string") return KeyValueStore::Type::String;
    return std::nullopt;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// What stands at `path` when it is not a plain file (followed through links); empty for a
// regular file or nothing at all. SQLite must never open the others: reading a FIFO waits for
// a writer for ever.
std::string oddFileKind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a device";
}

// SQLite's answer when another process holds the file's lock.
bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Renames without ever replacing an existing file. False with errno set when it could not.
bool renameNoReplace(const std::string& from, const std::string& to) {
#if VELMORA_HAVE_RENAMEAT2
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name as well.
    if (portable::renameByLink(from, to)) return true;
#ifdef __EMSCRIPTEN__
    // The browser's file system has no hard links, and the page is alone with its files.
    if (errno == ENOSYS || errno == EPERM || errno == EOPNOTSUPP)
        return portable::renameAfterCheck(from, to);
#endif
    return false;
}

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)";

// WAL pages after which the checkpoint worker is woken (SQLite's own automatic threshold).
constexpr int kCheckpointPages = 1000;
// How long start-up waits for another process to let go of the file's lock (another copy of the
// game, a backup tool) before it runs on memory; during play a flush waits kFlushBusyMs.
constexpr auto kOpenRetryFor = std::chrono::milliseconds(2000);
constexpr int kOpenBusyMs = 200;
constexpr int kFlushBusyMs = 250;

}  // namespace

struct KeyValueStore::Impl {
    // [values]
    mutable std::mutex mapMutex;
    std::map<std::string, Slot, std::less<>> values;
    std::uint64_t nextVersion = 1;
    // Set once open() has settled on a file; false for a store in memory. Read without a lock
    // afterwards: it never changes again.
    bool fileBacked = false;

    // [commits] A flush takes the dirty values (one batch, numbered in order) and hands them to
    // the committer thread, which commits everything handed over so far in one transaction:
    // a synced commit costs the device's sync time, which the main thread never waits for.
    // Guarded by mapMutex.
    std::vector<std::vector<Pending>> handedOver;
    std::uint64_t lastBatch = 0;         // the number of the newest batch
    std::uint64_t durableBatch = 0;      // every batch up to this one is on the storage device
    std::uint64_t triedBatch = 0;        // the last commit attempt took the batches up to this one
    std::condition_variable commitWake;  // the committer: batches are waiting, or stop
    std::condition_variable commitDone;  // flushAndWait: an attempt ended
    std::thread committer;
    bool committerStop = false;
    bool commitHere = false;  // no thread could start: the flushing thread commits

    // [file] Guarded by dbMutex. Readers only take mapMutex, so they never wait for the disk.
    std::mutex dbMutex;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    std::string path;
    bool flushFailing = false;
    std::function<void()> onCommit;
    // The changes of a commit that failed, retried (first, so in order) by the next one.
    std::vector<Pending> failedChanges;

    // The checkpoint worker: SQLite's automatic checkpoint would run inside a flush on the
    // caller's thread (a stall of tens of milliseconds), so it is off and this thread copies the
    // WAL into the database file instead, on a connection of its own. Guarded by checkpointMutex.
    mutable std::mutex checkpointMutex;
    std::condition_variable checkpointWake;
    std::thread checkpointer;
    bool checkpointWanted = false;
    bool checkpointStop = false;
    int checkpointsDone = 0;
    bool checkpointHere = false;  // no worker could start: the flush checkpoints (dbMutex)

    ~Impl() {
        stopCommitter();
        stopCheckpointer();
        closeDb();
    }

    // Commits what was handed over, then ends the committer.
    void stopCommitter() {
        {
            std::lock_guard<std::mutex> lock(mapMutex);
            committerStop = true;
        }
        commitWake.notify_one();
        if (committer.joinable()) committer.join();
    }

    // Runs inside a commit (dbMutex held): only wakes the worker.
    static int walCommitted(void* self, sqlite3*, const char*, int pages) {
        if (pages >= kCheckpointPages) {
            Impl& impl = *static_cast<Impl*>(self);
            if (!impl.wantCheckpoint()) impl.checkpointHere = true;
        }
        return SQLITE_OK;
    }

    // False when there is no worker to do it.
    bool wantCheckpoint() {
        std::lock_guard<std::mutex> lock(checkpointMutex);
        if (checkpointStop) return true;
        if (!checkpointer.joinable()) {
            std::optional<std::thread> started = startBackgroundThread(
                [this, file = path] { checkpointLoop(file); }, ThreadPriority::Low);
            if (!started) return false;
            checkpointer = std::move(*started);
        }
        checkpointWanted = true;
        checkpointWake.notify_one();
        return true;
    }

    void stopCheckpointer() {
        {
            std::lock_guard<std::mutex> lock(checkpointMutex);
            checkpointStop = true;
        }
        checkpointWake.notify_one();
        if (checkpointer.joinable()) checkpointer.join();
    }

    void checkpointLoop(const std::string& file);

    void closeDb() {
        if (upsert) sqlite3_finalize(upsert);
        upsert = nullptr;
        if (db) sqlite3_close(db);
        db = nullptr;
    }

    template <class T>
    const T* find(std::string_view key) const {
        auto it = values.find(key);
        return it == values.end() ? nullptr : std::get_if<T>(&it->second.value);
    }

    void set(std::string_view key, Value value) {
        std::lock_guard<std::mutex> lock(mapMutex);
        auto it = values.find(key);
        if (it == values.end()) it = values.emplace(std::string(key), Slot{}).first;
        // Rewriting the value a clean key already holds changes nothing on disk.
        if (!it->second.dirty && it->second.version != 0 && it->second.value == value) return;
        it->second.value = std::move(value);
        it->second.version = nextVersion++;
        it->second.dirty = true;
    }

    // Why a file could not be used: the fault decides what is done with it.
    enum class Fault {
        None,
        File,     // damaged or not ours: moved aside
        Place,    // nothing can be created there: memory only
        Busy,     // another process holds the lock: the file is left as it is
        Foreign,  // our rows, read, beside objects that are not ours: moved aside, rows carried
    };
    // Opens and checks the file; empty on success, else why it cannot be used and `fault`.
    std::string tryOpen(int flags, Fault& fault);
    std::string checkSchema(Fault& fault);
    std::string loadRows();
    void openFile();
    bool openReadOnly();
    bool readThroughCopy();
    bool moveAside(const std::string& reason, bool carried);

    // Takes the dirty values as the next batch and returns its number (the newest batch's when
    // nothing is new). A store in memory only clears the dirty marks.
    std::uint64_t handOver();
    // Commits every batch handed over so far (with what a failed commit left), in one
    // transaction; the committer's work, or the flushing thread's when there is no committer.
    void commitHandedOver();
    bool commit(const std::vector<Pending>& changes);
    void commitLoop();
    // Waits until batch `number` is on the device (true) or its commit failed (false).
    bool waitDurable(std::uint64_t number);
};

// --- File ----------------------------------------------------------------------------------------

std::string KeyValueStore::Impl::tryOpen(int flags, Fault& fault) {
    fault = Fault::File;
    std::string name = path;
    if (flags & SQLITE_OPEN_URI) {
        // Read as a file nobody changes: needs no lock or shared-memory file beside it.
        name = "file:";
        for (const char c : path) {
            if (c == '%' || c == '?' || c == '#') {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
                name += escaped;
            } else {
                name += c;
            }
        }
        name += "?immutable=1";
    }
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        closeDb();
        fault = isBusy(rc) ? Fault::Busy : fileExists(path) ? Fault::File : Fault::Place;
        return reason;
    }
    // Only another process can hold the lock (our threads share this connection).
    sqlite3_busy_timeout(db, kOpenBusyMs);
    // A lock is no fault of the file: whatever failed while it was held is retried, never
    // taken for damage.
    auto failure = [this, &fault](std::string reason) {
        if (isBusy(sqlite3_extended_errcode(db))) fault = Fault::Busy;
        return reason;
    };

    // An integrity pass first: a truncated file can otherwise read partly and fail later.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return failure(sqlite3_errmsg(db));
    rc = sqlite3_step(check);
    std::string verdict;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(check, 0);
        verdict = text ? reinterpret_cast<const char*>(text) : "";
    } else {
        verdict = sqlite3_errmsg(db);
    }
    sqlite3_finalize(check);
    if (isBusy(rc)) return failure(verdict);
    if (verdict != "ok") {
        // One line in the warning, however many pages the check names.
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');
        if (verdict.size() > 160) verdict = verdict.substr(0, 160) + "...";
        return "damaged database: " + verdict;
    }

    std::string reason = checkSchema(fault);
    if (!reason.empty()) return failure(reason);
    // The caller of an immutable open says why it had to read that way.
    if (sqlite3_db_readonly(db, "main") && !(flags & SQLITE_OPEN_URI))
        logWarning(LogCategory::Store,
                   "the store file \"" + path +
                       "\" is read-only: its values are read, changes stay in memory");
    // Only now that the file is known to be ours may its journal mode change. The mode stays
    // "delete" on a read-only file; reading works either way.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // Replaces the automatic checkpoint (see checkpointLoop).
    sqlite3_wal_hook(db, &Impl::walCommitted, this);
    sqlite3_busy_timeout(db, kFlushBusyMs);
    fault = Fault::None;
    return {};
}

// The schema: nothing at all is a new file; otherwise a table "kv" with our three columns, and
// no trigger (one could refuse or change every write). Other tables and indexes do no harm.
std::string KeyValueStore::Impl::checkSchema(Fault& fault) {
    int objects = 0;
    std::string kvType, trigger;
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &list, nullptr) !=
        SQLITE_OK)
        return sqlite3_errmsg(db);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
        ++objects;
        const auto text = [list](int col) {
            const unsigned char* t = sqlite3_column_text(list, col);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        const std::string type = text(0), name = text(1);
        // SQLite's names ignore case: "KV" is the table our statements reach.
        if (sqlite3_stricmp(name.c_str(), "kv") == 0) kvType = type;
        if (type == "trigger" && trigger.empty()) trigger = name;
    }
    sqlite3_finalize(list);
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
    if (objects == 0) {
        if (sqlite3_db_readonly(db, "main")) return {};
        // A new file is a WAL database from its first page on: no rollback journal is ever
        // made (or left behind by a power loss) for the table's creation.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
            fault = Fault::Place;
            return sqlite3_errmsg(db);
        }
        return {};
    }
    if (kvType.empty()) return "not a store: it has a schema but no table \"kv\"";
    if (kvType != "table") return "not a store: \"kv\" is a " + kvType + ", not a table";
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('kv') ORDER BY cid", -1, &info,
                           nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    std::string columns;
    while (sqlite3_step(info) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(info, 0);
        if (!columns.empty()) columns += ',';
        columns += name ? reinterpret_cast<const char*>(name) : "";
    }
    sqlite3_finalize(info);
    if (columns != "key,type,value")
        return "table \"kv\" has the columns (" + columns + "), not (key,type,value)";
    std::string reason = loadRows();
    if (!reason.empty()) return reason;
    if (!trigger.empty()) {
        fault = Fault::Foreign;
        return "it holds a trigger \"" + trigger + "\" that is not the game's";
    }
    return {};
}

std::string KeyValueStore::Impl::loadRows() {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM kv", -1, &select, nullptr) !=
        SQLITE_OK)
        return sqlite3_errmsg(db);
    int rc = SQLITE_OK;
    int skipped = 0;
    std::lock_guard<std::mutex> lock(mapMutex);
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const char* keyBytes = static_cast<const char*>(sqlite3_column_blob(select, 0));
        std::string key(keyBytes ? keyBytes : "",
                        static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        const unsigned char* typeText = sqlite3_column_text(select, 1);
        const std::optional<Type> type =
            parseTypeName(typeText ? reinterpret_cast<const char*>(typeText) : "");
        const int storage = sqlite3_column_type(select, 2);
        std::optional<Value> value;
        if (type == Type::Bool && storage == SQLITE_INTEGER) {
            value = sqlite3_column_int64(select, 2) != 0;
        } else if (type == Type::Int && storage == SQLITE_INTEGER) {
            const sqlite3_int64 i = sqlite3_column_int64(select, 2);
            if (i >= INT32_MIN && i <= INT32_MAX) value = static_cast<std::int32_t>(i);
        } else if (type == Type::Double && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            value = sqlite3_column_double(select, 2);
        } else if (type == Type::Double && storage == SQLITE_NULL) {
            value = std::numeric_limits<double>::quiet_NaN();
        } else if (type == Type::String && storage == SQLITE_TEXT) {
            const char* text = static_cast<const char*>(sqlite3_column_blob(select, 2));
            value = std::string(text ? text : "",
                                static_cast<std::size_t>(sqlite3_column_bytes(select, 2)));
        }
        if (!value) {
            // Left in the file untouched; the key reads as its default.
            ++skipped;
            continue;
        }
        values[std::move(key)] = Slot{std::move(*value), nextVersion++, false};
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        values.clear();
        return sqlite3_errmsg(db);
    }
    if (skipped > 0)
        logWarning(LogCategory::Store,
                   "the store file \"" + path + "\" has " + std::to_string(skipped) +
                       " row(s) of an unknown type or value; they read as defaults");
    return {};
}

void KeyValueStore::Impl::openFile() {
    const bool existed = fileExists(path);
    if (!existed) {
        // A first run: the data directory may not exist yet. If it cannot be made, the open
        // below says why.
        std::error_code ignored;
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    }
    if (const std::string kind = oddFileKind(path); !kind.empty()) {
        moveAside("it is " + kind + ", not a file", false);
        return;
    }
    // Something odd where SQLite keeps its log or lock files: the file itself is fine, so it is
    // read as it stands and changes stay in memory. Nothing of ours is there to move.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        const std::string kind = oddFileKind(path + side);
        if (kind.empty()) continue;
        if (openReadOnly()) {
            logWarning(LogCategory::Store,
                       "\"" + path + side + "\" is " + kind +
                           ", not a file: the store's values are read, changes stay in memory");
        } else {
            logWarning(LogCategory::Store, "\"" + path + side + "\" is " + kind +
                                               ", not a file, and \"" + path +
                                               "\" cannot be read; the store lives in memory only");
            path.clear();
        }
        return;
    }

    Fault fault = Fault::None;
    std::string reason;
    const auto giveUp = std::chrono::steady_clock::now() + kOpenRetryFor;
    for (;;) {
        reason = tryOpen(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, fault);
        if (fault == Fault::None) return;
        closeDb();
        if (fault != Fault::Busy || std::chrono::steady_clock::now() >= giveUp) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (fault == Fault::Busy) {
        {
            std::lock_guard<std::mutex> lock(mapMutex);
            values.clear();
        }
        logWarning(LogCategory::Store,
                   "the store file \"" + path + "\" is locked by another program (" + reason +
                       "); it is left as it is, and this run starts from defaults and saves "
                       "nothing");
        path.clear();
        return;
    }
    if (existed && fault != Fault::Foreign) {
        // Perhaps only writing is refused (a read-only file or directory): an intact file is
        // still worth reading.
        Fault readOnlyFault = Fault::None;
        if (tryOpen(SQLITE_OPEN_READONLY, readOnlyFault).empty()) return;
        closeDb();
        // A WAL in a read-only directory without its shared-memory index cannot be read where it
        // is: the values are read from a private copy of the two files.
        const bool withLog = fileExists(path + "-wal");
        if (openReadOnly() && (!withLog || readThroughCopy())) {
            logWarning(LogCategory::Store, "the store file \"" + path + "\" is read-only" +
                                               (withLog ? " and so is its directory" : "") +
                                               ": its values are read, changes stay in memory");
            return;
        }
        closeDb();
    }
    if (fault == Fault::Place) {
        {
            std::lock_guard<std::mutex> lock(mapMutex);
            values.clear();
        }
        logWarning(LogCategory::Store,
                   "cannot create the store file \"" + path + "\" (" + reason +
                       "); the store lives in memory only and nothing will be saved");
        path.clear();
        return;
    }
    moveAside(reason, fault == Fault::Foreign);
}

// Opens the file as one nobody changes (no lock, no log beside it); false, and closed, if even
// that fails.
bool KeyValueStore::Impl::openReadOnly() {
    Fault fault = Fault::None;
    if (tryOpen(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, fault).empty()) return true;
    closeDb();
    return false;
}

// With the file open as one nobody changes (which ignores the WAL), reads its values as the WAL
// leaves them from a copy of both files in a private temporary directory, removed at once.
// False, with the file's own values kept, when no copy could be made or read.
bool KeyValueStore::Impl::readThroughCopy() {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return false;
    std::string pattern = (tmp / "velmora-store-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return false;
    const std::string copyDir = pattern;
    const std::string copy = copyDir + "/store.sqlite";
    bool read = std::filesystem::copy_file(path, copy, ec) &&
                std::filesystem::copy_file(path + "-wal", copy + "-wal", ec);
    if (read) {
        sqlite3* original = std::exchange(db, nullptr);
        const std::string originalPath = std::exchange(path, copy);
        std::map<std::string, Slot, std::less<>> fileValues;
        {
            std::lock_guard<std::mutex> lock(mapMutex);
            fileValues.swap(values);
        }
        Fault fault = Fault::None;
        read = tryOpen(SQLITE_OPEN_READWRITE, fault).empty();
        closeDb();
        if (!read) {
            std::lock_guard<std::mutex> lock(mapMutex);
            values.swap(fileValues);
        }
        path = originalPath;
        db = original;
    }
    std::filesystem::remove_all(copyDir, ec);
    return read;
}

// Moves the file (and its WAL) to a fresh name beside it and starts a new file there, with the
// rows already read when `carried`, else empty. False when the file stays where it is.
bool KeyValueStore::Impl::moveAside(const std::string& reason, bool carried) {
    if (!carried) {
        std::lock_guard<std::mutex> lock(mapMutex);
        values.clear();
    }
    // Nothing existing is ever replaced.
    std::string aside;
    for (int n = 1; n < 10000; ++n) {
        std::string candidate = path + ".unreadable-" + std::to_string(n);
        if (fileExists(candidate) || fileExists(candidate + "-wal")) continue;
        if (renameNoReplace(path, candidate)) {
            aside = std::move(candidate);
            break;
        }
        if (errno != EEXIST) break;
    }
    if (aside.empty()) {
        logWarning(LogCategory::Store,
                   "cannot use the store file \"" + path + "\" (" + reason +
                       ") and cannot move it aside (" + std::strerror(errno) +
                       "); it is left untouched and the store lives in memory only");
        path.clear();
        return false;
    }
    if (oddFileKind(path + "-wal").empty() && fileExists(path + "-wal"))
        renameNoReplace(path + "-wal", aside + "-wal");
    // The shared-memory index holds nothing of its own; SQLite rebuilds it.
    if (oddFileKind(path + "-shm").empty()) ::unlink((path + "-shm").c_str());
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mapMutex);
        count = values.size();
        // Written to the new file by the first flush, which open() runs.
        for (auto& [key, slot] : values) slot.dirty = true;
    }
    logWarning(LogCategory::Store,
               "cannot use the store file \"" + path + "\" (" + reason + "); moved it to \"" +
                   aside + "\" and " +
                   (carried ? "carried its " + std::to_string(count) + " value(s) into a new file"
                            : std::string("started with an empty store")));
    Fault fault = Fault::None;
    const std::string again = tryOpen(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, fault);
    if (!again.empty()) {
        closeDb();
        logWarning(LogCategory::Store,
                   "cannot create a new store file \"" + path + "\" (" + again +
                       "); the store lives in memory only and nothing will be saved");
        path.clear();
    }
    return true;
}

// --- Flush ---------------------------------------------------------------------------------------

void KeyValueStore::Impl::checkpointLoop(const std::string& file) {
    sqlite3* own = nullptr;
    std::unique_lock<std::mutex> lock(checkpointMutex);
    for (;;) {
        checkpointWake.wait(lock, [this] { return checkpointStop || checkpointWanted; });
        if (checkpointStop) break;
        checkpointWanted = false;
        lock.unlock();
        if (!own) {
            // A connection sees the log only once it has read the file.
            if (sqlite3_open_v2(file.c_str(), &own, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                sqlite3_exec(own, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr,
                             nullptr) != SQLITE_OK) {
                sqlite3_close(own);
                own = nullptr;
            }
        }
        // Passive: flushes go on meanwhile; whatever it cannot copy now waits for the next wake.
        // Every committed frame stays in the WAL until copied, so nothing flushed is at risk.
        if (own)
            sqlite3_wal_checkpoint_v2(own, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        ++checkpointsDone;
    }
    lock.unlock();
    if (own) sqlite3_close(own);
}

std::uint64_t KeyValueStore::Impl::handOver() {
    std::unique_lock<std::mutex> lock(mapMutex);
    std::vector<Pending> batch;
    for (auto& [key, slot] : values) {
        if (!slot.dirty) continue;
        slot.dirty = false;
        if (fileBacked) batch.push_back({key, slot.value});
    }
    if (!fileBacked) return 0;
    // Nothing new and nothing waiting for a retry: the file holds it all already.
    if (batch.empty() && lastBatch == durableBatch) return lastBatch;
    handedOver.push_back(std::move(batch));
    const std::uint64_t number = ++lastBatch;
    if (!commitHere && !committer.joinable()) {
        std::optional<std::thread> started =
            startBackgroundThread([this] { commitLoop(); }, ThreadPriority::Normal);
        if (started)
            committer = std::move(*started);
        else
            commitHere = true;
    }
    if (commitHere) {
        lock.unlock();
        commitHandedOver();
    } else {
        commitWake.notify_one();
    }
    return number;
}

void KeyValueStore::Impl::commitLoop() {
    std::unique_lock<std::mutex> lock(mapMutex);
    for (;;) {
        commitWake.wait(lock, [this] { return committerStop || !handedOver.empty(); });
        if (handedOver.empty()) return;  // stopping, and everything handed over is committed
        lock.unlock();
        commitHandedOver();
        lock.lock();
    }
}

void KeyValueStore::Impl::commitHandedOver() {
    // The file's lock first, then the batches: commits keep the order the flushes came in.
    std::lock_guard<std::mutex> dbLock(dbMutex);
    std::vector<std::vector<Pending>> batches;
    std::uint64_t upTo = 0;
    {
        std::lock_guard<std::mutex> lock(mapMutex);
        batches.swap(handedOver);
        upTo = lastBatch;
    }
    if (batches.empty() && failedChanges.empty()) return;
    // Coalesced: the latest value of each key, in one transaction.
    std::map<std::string, Value, std::less<>> latest;
    for (Pending& p : failedChanges) latest[std::move(p.key)] = std::move(p.value);
    for (auto& batch : batches)
        for (Pending& p : batch) latest[std::move(p.key)] = std::move(p.value);
    std::vector<Pending> changes;
    changes.reserve(latest.size());
    for (auto& [key, value] : latest) changes.push_back({key, std::move(value)});
    failedChanges.clear();

    const bool ok = changes.empty() || commit(changes);
    if (!ok) failedChanges = std::move(changes);
    {
        std::lock_guard<std::mutex> lock(mapMutex);
        triedBatch = upTo;
        if (ok) durableBatch = upTo;
    }
    commitDone.notify_all();
}

// One transaction, synced before it returns (dbMutex held). False, with the transaction rolled
// back and one warning per run of failures, when the file refused it.
bool KeyValueStore::Impl::commit(const std::vector<Pending>& changes) {
    bool ok = db != nullptr &&
              sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok && !upsert) ok = sqlite3_prepare_v2(db, kUpsert, -1, &upsert, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < changes.size(); ++i) {
        const Pending& p = changes[i];
        sqlite3_bind_text(upsert, 1, p.key.data(), static_cast<int>(p.key.size()), SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, typeName(typeOf(p.value)), -1, SQLITE_STATIC);
        if (const bool* b = std::get_if<bool>(&p.value))
            sqlite3_bind_int(upsert, 3, *b ? 1 : 0);
        else if (const std::int32_t* n = std::get_if<std::int32_t>(&p.value))
            sqlite3_bind_int(upsert, 3, *n);
        // SQLite turns a NaN into NULL anyway; NULL under "double" reads back as NaN.
        else if (const double* d = std::get_if<double>(&p.value)) {
            if (std::isnan(*d))
                sqlite3_bind_null(upsert, 3);
            else
                sqlite3_bind_double(upsert, 3, *d);
        } else {
            const std::string& s = std::get<std::string>(p.value);
            sqlite3_bind_text(upsert, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        ok = sqlite3_step(upsert) == SQLITE_DONE;
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
    }
    if (ok) ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        const std::string reason = db ? sqlite3_errmsg(db) : "the file is closed";
        if (db && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!flushFailing)
            logWarning(LogCategory::Store,
                       "cannot save " + std::to_string(changes.size()) +
                           " change(s) to the store file \"" + path + "\" (" + reason +
                           "); they are kept in memory and saved at the next flush");
        flushFailing = true;
        return false;
    }
    if (checkpointHere) {
        checkpointHere = false;
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    if (flushFailing)
        logWarning(LogCategory::Store,
                   "the store file \"" + path + "\" accepts changes again; all are saved");
    flushFailing = false;
    if (onCommit) onCommit();
    return true;
}

bool KeyValueStore::Impl::waitDurable(std::uint64_t number) {
    if (!fileBacked) return false;
    std::unique_lock<std::mutex> lock(mapMutex);
    commitDone.wait(lock,
                    [this, number] { return durableBatch >= number || triedBatch >= number; });
    return durableBatch >= number;
}

// --- Values --------------------------------------------------------------------------------------

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}

KeyValueStore::~KeyValueStore() {
    // What was flushed is committed first; only what never was is lost.
    impl_->stopCommitter();
    std::size_t lost = 0;
    std::string example;
    {
        std::lock_guard<std::mutex> lock(impl_->mapMutex);
        for (const auto& [key, slot] : impl_->values) {
            if (!slot.dirty) continue;
            if (lost++ == 0) example = key;
        }
    }
    // A commit that failed and was never retried is lost as well.
    for (const Pending& p : impl_->failedChanges) {
        if (lost++ == 0) example = p.key;
    }
    if (lost > 0 && impl_->fileBacked)
        logWarning(LogCategory::Store, std::to_string(lost) +
                                           " change(s) were never flushed and are not saved (\"" +
                                           example + "\"" + (lost > 1 ? ", ..." : "") + ")");
}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const std::string& path) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    // SQLite would make a throw-away temporary file for an empty name.
    if (path.empty()) return store;
    store->impl_->path = path;
    {
        std::lock_guard<std::mutex> lock(store->impl_->dbMutex);
        store->impl_->openFile();
        store->impl_->fileBacked = store->impl_->db != nullptr;
    }
    // Rows carried out of a file that was moved aside go into the new one at once.
    store->impl_->waitDurable(store->impl_->handOver());
    return store;
}

std::unique_ptr<KeyValueStore> KeyValueStore::openInMemory() {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore());
}

bool KeyValueStore::getBool(std::string_view key, bool defaultValue) const {
    std::lock_guard<std::mutex> lock(impl_->mapMutex);
    const bool* v = impl_->find<bool>(key);
    return v ? *v : defaultValue;
}

std::int32_t KeyValueStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    std::lock_guard<std::mutex> lock(impl_->mapMutex);
    const std::int32_t* v = impl_->find<std::int32_t>(key);
    return v ? *v : defaultValue;
}

double KeyValueStore::getDouble(std::string_view key, double defaultValue) const {
    std::lock_guard<std::mutex> lock(impl_->mapMutex);
    const double* v = impl_->find<double>(key);
    return v ? *v : defaultValue;
}

std::string KeyValueStore::getString(std::string_view key, const std::string& defaultValue) const {
    std::lock_guard<std::mutex> lock(impl_->mapMutex);
    const std::string* v = impl_->find<std::string>(key);
    return v ? *v : defaultValue;
}

void KeyValueStore::setBool(std::string_view key, bool value) {
    impl_->set(key, Value(std::in_place_index<0>, value));
}
void KeyValueStore::setInt(std::string_view key, std::int32_t value) {
    impl_->set(key, Value(std::in_place_index<1>, value));
}
void KeyValueStore::setDouble(std::string_view key, double value) {
    impl_->set(key, Value(std::in_place_index<2>, value));
}
void KeyValueStore::setString(std::string_view key, std::string_view value) {
    impl_->set(key, Value(std::in_place_index<3>, std::string(value)));
}

void KeyValueStore::flush() { impl_->handOver(); }

bool KeyValueStore::flushAndWait() { return impl_->waitDurable(impl_->handOver()); }

void KeyValueStore::setCommitListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(impl_->dbMutex);
    impl_->onCommit = std::move(listener);
}

void KeyValueStore::checkpoint() {
    flushAndWait();
    std::lock_guard<std::mutex> lock(impl_->dbMutex);
    if (!impl_->db) return;
    // The checkpoint syncs the WAL before and the database file after.
    sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

int KeyValueStore::backgroundCheckpoints() const {
    std::lock_guard<std::mutex> lock(impl_->checkpointMutex);
    return impl_->checkpointsDone;
}

std::vector<KeyValueStore::Entry> KeyValueStore::entries() const {
    std::lock_guard<std::mutex> lock(impl_->mapMutex);
    std::vector<Entry> out;
    out.reserve(impl_->values.size());
    for (const auto& [key, slot] : impl_->values)
        out.push_back({key, typeOf(slot.value), formatValue(slot.value)});
    return out;
}

std::string KeyValueStore::path() const {
    std::lock_guard<std::mutex> lock(impl_->dbMutex);
    return impl_->path;
}

bool KeyValueStore::isPersistent() const {
    std::lock_guard<std::mutex> lock(impl_->dbMutex);
    return impl_->db != nullptr;
}

bool KeyValueStore::hasPendingWrites() const {
    std::lock_guard<std::mutex> lock(impl_->mapMutex);
    // A failed commit's changes wait for the next flush as well.
    if (impl_->triedBatch != impl_->durableBatch) return true;
    for (const auto& [key, slot] : impl_->values)
        if (slot.dirty) return true;
    return false;
}

const char* KeyValueStore::typeName(Type type) {
    switch (type) {
        case Type::Bool: return "bool";
        case Type::Int: return "int";
        case Type::Double: return "double";
        case Type::String: return "string";
    }
    return "string";
}

}  // namespace eng

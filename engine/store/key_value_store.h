// The persistent typed key-value store (bool, 32-bit int, double, string) behind every saved
// setting and all player progress.
//
// - Reads come from an in-memory map and take the default to return for a key never written.
//   A read under another type than the key was last written with returns that default too (a
//   bool is not an int here): a key has one type in the game, so a mismatch is stale or foreign
//   data, and the default is what the caller is prepared for.
// - Writes go to the map and mark the key dirty; flush() takes every dirty key as one batch and
//   hands it to the store's own thread, which commits the batches in the order they came, in one
//   SQLite transaction each (several waiting batches in one: the latest values win), synced to
//   the storage device before it counts as done (WAL, synchronous=FULL): a committed flush
//   survives a killed process and a power loss. flush() itself never waits for the device (a
//   synced commit takes a millisecond or more, tens on a phone); flushAndWait() does, and says
//   whether the changes are on the device. A flush never checkpoints: that runs on a worker
//   thread or when the app goes to the background.
// - Without threads (a web build) the flushing thread commits, and flush() is durable at once.
// - A commit that fails (disk full, read-only file) keeps the values in memory, warns once per
//   run of failures, and the next flush tries again (the failed changes first, so in order).
// - Destroying the store commits what was flushed and nothing else (a killed process keeps no
//   more, and tests rely on it); it warns about keys that were never flushed.
// - Thread-safe: the host's thread may write and flush while the main thread reads.
// - Keys are byte strings (UTF-8) kept byte for byte; they only ever reach SQLite as bound values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class KeyValueStore {
public:
    enum class Type { Bool, Int, Double, String };
    // One stored key; `value` printed as text ("true"/"false", decimal, shortest round-trip
    // double, the string itself).
    struct Entry {
        std::string key;
        Type type;
        std::string value;
    };

    // Opens (or creates, with any missing directories) the SQLite database at `path`. Never fails
    // and never blocks for long; every fault is one warning on stderr:
    // - a file that cannot be opened or read (not a database, damaged, a foreign schema, a
    //   directory or FIFO at the path) is moved aside under a new name (never overwriting
    //   anything) and the store starts empty; our rows beside a trigger that is not ours are
    //   carried into the new file;
    // - a file another process holds locked is retried for about 2 s, then left as it is, and
    //   the store lives in memory (a lock is no damage);
    // - an intact file that cannot be written (read-only, or something odd where SQLite keeps its
    //   WAL) is read and kept; its changes stay in memory (and dirty) until a flush succeeds;
    // - if no file can be made at all, the store lives in memory only.
    // An empty path gives a store in memory.
    static std::unique_ptr<KeyValueStore> open(const std::string& path);
    // A store without a file; flush() only clears the dirty marks.
    static std::unique_ptr<KeyValueStore> openInMemory();

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool getBool(std::string_view key, bool defaultValue) const;
    std::int32_t getInt(std::string_view key, std::int32_t defaultValue) const;
    double getDouble(std::string_view key, double defaultValue) const;
    std::string getString(std::string_view key, const std::string& defaultValue) const;

    // A write replaces the key's value and type.
    void setBool(std::string_view key, bool value);
    void setInt(std::string_view key, std::int32_t value);
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);

    // Hands the dirty keys to the store's thread to be committed in one transaction; returns at
    // once.
    void flush();
    // Flushes and waits until everything flushed so far is on the storage device: true then;
    // false when the commit failed (the changes stay for the next flush) or the store lives in
    // memory. For the host's thread, and for moments the process may end (background, quit).
    bool flushAndWait();
    // Flushes and waits, then checkpoints the WAL into the database file with a full sync; called
    // when the application goes to the background. Meanwhile a worker thread copies the WAL into
    // the file once it grows past about 1000 pages, so that no flush ever does it.
    void checkpoint();
    // Checkpoints the worker has run so far (tests).
    int backgroundCheckpoints() const;
    // Runs after every commit that reached the file, on the committing thread (the store's own,
    // or the flushing thread in a build without threads) with the file's lock held (it must not
    // use the store). The browser copies the file out then.
    void setCommitListener(std::function<void()> listener);

    // Every key, sorted by its bytes.
    std::vector<Entry> entries() const;
    // The database file; empty for a store that lives in memory.
    std::string path() const;
    // Whether writes reach a file (false for openInMemory and for the in-memory fallback).
    bool isPersistent() const;
    // Whether some write waits for a flush: written since the last one, or its commit failed.
    bool hasPendingWrites() const;

    // "bool", "int", "double", "string".
    static const char* typeName(Type type);

private:
    KeyValueStore();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng

// A write recorder for the power-loss test, linked into a copy of the real program: when
// VELMORA_WRITE_LOG names a file, an SQLite file system that is the default one plus a log is made
// the default before main() runs. Every write, truncation, sync and deletion of a database, WAL or
// rollback journal is appended to the log, in the order the program made them, with the bytes
// written; and the moment each transaction is committed (SQLite's COMMIT_PHASETWO signal, sent
// once the commit is done and before it returns) is marked. The log format is in
// tests/power_loss/write_log.h.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "tests/power_loss/write_log.h"

namespace {

using write_log::FileRole;
using write_log::OpKind;

struct Recorder {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    sqlite3_io_methods methods{};
    int fd = -1;
    // One operation at a time, the file operation and its record together: the log's order is
    // the order the files saw.
    std::mutex mutex;
};

Recorder& recorder() {
    static Recorder r;
    return r;
}

struct RecordedFile {
    sqlite3_file base;  // first: SQLite hands this pointer around
    sqlite3_file* real;
    FileRole role;
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<RecordedFile*>(f)->real; }

void appendRecord(OpKind kind, FileRole role, std::int64_t offset, const void* data,
                  std::uint32_t size, std::uint8_t flag = 0) {
    write_log::RecordHeader h{};
    h.kind = static_cast<std::uint8_t>(kind);
    h.role = static_cast<std::uint8_t>(role);
    h.flag = flag;
    h.offset = offset;
    h.size = size;
    std::string record(reinterpret_cast<const char*>(&h), sizeof h);
    if (data) record.append(static_cast<const char*>(data), size);
    const char* p = record.data();
    std::size_t left = record.size();
    while (left > 0) {
        const ssize_t n = ::write(recorder().fd, p, left);
        if (n <= 0) std::abort();  // a log with a hole would mislead the replay
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

FileRole roleOf(const char* name, int flags) {
    if (!name) return FileRole::Other;
    const std::string n = name;
    auto endsWith = [&n](const char* suffix) {
        const std::size_t len = std::strlen(suffix);
        return n.size() >= len && n.compare(n.size() - len, len, suffix) == 0;
    };
    if (endsWith("-wal")) return FileRole::Wal;
    if (endsWith("-journal")) return FileRole::Journal;
    if (flags & SQLITE_OPEN_MAIN_DB) return FileRole::Database;
    return FileRole::Other;
}

int xClose(sqlite3_file* f) {
    const int rc = realOf(f)->pMethods->xClose(realOf(f));
    return rc;
}
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int xWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    std::lock_guard<std::mutex> lock(recorder().mutex);
    const int rc = realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
    const FileRole role = reinterpret_cast<RecordedFile*>(f)->role;
    if (rc == SQLITE_OK && role != FileRole::Other)
        appendRecord(OpKind::Write, role, offset, data, static_cast<std::uint32_t>(amount));
    return rc;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    std::lock_guard<std::mutex> lock(recorder().mutex);
    const int rc = realOf(f)->pMethods->xTruncate(realOf(f), size);
    const FileRole role = reinterpret_cast<RecordedFile*>(f)->role;
    if (rc == SQLITE_OK && role != FileRole::Other)
        appendRecord(OpKind::Truncate, role, size, nullptr, 0);
    return rc;
}
int xSync(sqlite3_file* f, int flags) {
    std::lock_guard<std::mutex> lock(recorder().mutex);
    const int rc = realOf(f)->pMethods->xSync(realOf(f), flags);
    const FileRole role = reinterpret_cast<RecordedFile*>(f)->role;
    if (rc == SQLITE_OK && role != FileRole::Other) appendRecord(OpKind::Sync, role, 0, nullptr, 0);
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int xLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int xUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    if (op == SQLITE_FCNTL_COMMIT_PHASETWO) {
        std::lock_guard<std::mutex> lock(recorder().mutex);
        appendRecord(OpKind::Committed, reinterpret_cast<RecordedFile*>(f)->role, 0, nullptr, 0);
    }
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int xDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, p);
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    Recorder& r = recorder();
    RecordedFile* f = reinterpret_cast<RecordedFile*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->role = roleOf(name, flags);
    const int rc = r.real->xOpen(r.real, name, f->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set, which needs a real file behind it.
    f->base.pMethods = (rc == SQLITE_OK && f->real->pMethods) ? &r.methods : nullptr;
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    const int rc = r.real->xDelete(r.real, name, syncDir);
    // Deletion names only the log and journal files; the main database is never deleted.
    const FileRole role = roleOf(name, 0);
    if (rc == SQLITE_OK && role != FileRole::Other)
        appendRecord(OpKind::Delete, role, 0, nullptr, 0, syncDir ? 1 : 0);
    return rc;
}

struct Install {
    Install() {
        const char* log = std::getenv("VELMORA_WRITE_LOG");
        if (!log || !*log) return;
        Recorder& r = recorder();
        r.fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (r.fd < 0) std::abort();
        sqlite3_initialize();
        r.real = sqlite3_vfs_find(nullptr);
        r.vfs = *r.real;
        r.vfs.zName = "velmora-write-recorder";
        r.vfs.szOsFile = static_cast<int>(sizeof(RecordedFile)) + r.real->szOsFile;
        r.vfs.xOpen = &xOpen;
        r.vfs.xDelete = &xDelete;
        r.vfs.pAppData = nullptr;
        sqlite3_io_methods& m = r.methods;
        m.iVersion = 3;
        m.xClose = &xClose;
        m.xRead = &xRead;
        m.xWrite = &xWrite;
        m.xTruncate = &xTruncate;
        m.xSync = &xSync;
        m.xFileSize = &xFileSize;
        m.xLock = &xLock;
        m.xUnlock = &xUnlock;
        m.xCheckReservedLock = &xCheckReservedLock;
        m.xFileControl = &xFileControl;
        m.xSectorSize = &xSectorSize;
        m.xDeviceCharacteristics = &xDeviceCharacteristics;
        m.xShmMap = &xShmMap;
        m.xShmLock = &xShmLock;
        m.xShmBarrier = &xShmBarrier;
        m.xShmUnmap = &xShmUnmap;
        m.xFetch = &xFetch;
        m.xUnfetch = &xUnfetch;
        sqlite3_vfs_register(&r.vfs, 1);
    }
};

const Install install;

}  // namespace

// The write recorder's log: one record per file operation, a fixed header then the bytes a write
// wrote. Written by tests/power_loss/write_recorder.cpp, read by the power-loss test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace write_log {

enum class OpKind : std::uint8_t {
    Write = 1,      // `size` bytes at `offset`
    Truncate = 2,   // to `offset` bytes
    Sync = 3,       // the file's data is on the device
    Delete = 4,     // the file removed; `flag` 1 when its directory was synced too
    Committed = 5,  // a transaction is committed (no file change)
};

enum class FileRole : std::uint8_t { Database = 0, Wal = 1, Journal = 2, Other = 255 };

#pragma pack(push, 1)
struct RecordHeader {
    std::uint8_t kind;
    std::uint8_t role;
    std::uint8_t flag;
    std::int64_t offset;
    std::uint32_t size;
};
#pragma pack(pop)

struct Op {
    OpKind kind;
    FileRole role;
    bool flag;
    std::int64_t offset;
    std::string data;
};

// The records of a log's bytes; false when the log ends inside a record.
inline bool parse(const std::string& bytes, std::vector<Op>& ops) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < sizeof(RecordHeader)) return false;
        RecordHeader h{};
        bytes.copy(reinterpret_cast<char*>(&h), sizeof h, at);
        at += sizeof h;
        if (bytes.size() - at < h.size) return false;
        ops.push_back({static_cast<OpKind>(h.kind), static_cast<FileRole>(h.role), h.flag != 0,
                       h.offset, bytes.substr(at, h.size)});
        at += h.size;
    }
    return true;
}

}  // namespace write_log

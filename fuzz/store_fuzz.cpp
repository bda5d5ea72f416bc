// Opening the store over any file: the input is the database file's bytes. Whatever they are,
// the store opens (the file read, or moved aside, or left alone), answers reads and takes a
// flushed write.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/log.h"
#include "engine/store/key_value_store.h"

namespace fs = std::filesystem;

namespace {

// One directory a process, in memory where there is a /dev/shm: every run writes files.
const fs::path& workDir() {
    static const fs::path dir = [] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("velmora-store-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(workDir(), ec);
        });
        eng::setWarningsSilenced(eng::LogCategory::Store, true);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = workDir();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
    const std::string path = (dir / "store.sqlite").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto store = eng::KeyValueStore::open(path);
    for (const auto& e : store->entries()) (void)store->getString(e.key, "");
    (void)store->getInt("no_of_hint", 0);
    store->setInt("no_of_hint", 4);
    store->flush();
    if (store->getInt("no_of_hint", 0) != 4) __builtin_trap();
    return 0;
}

// The script parser of `velmora --headless --script`: any text is a list of commands or one
// "FILE:LINE: reason", and every accepted number holds in the float the game keeps it as.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const desktop::ScriptParse parsed =
        desktop::parseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    if (!parsed.ok && parsed.error.empty()) __builtin_trap();
    for (const desktop::ScriptCommand& c : parsed.commands)
        for (const double n : c.numbers)
            if (!std::isfinite(n) ||
                (c.kind != desktop::ScriptCommand::Kind::Now && std::fabs(n) > FLT_MAX))
                __builtin_trap();
    return 0;
}

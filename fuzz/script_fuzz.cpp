// The script parser of `velmora --headless --script`: any text is a list of commands or one
// "FILE:LINE: reason", and every accepted number holds in the float the game keeps it as. The
// wall clock's two (now, advance-clock) are kept as doubles, and the daily calendars hold a
// clock beyond 2^53 s at that bound.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/script.h"

static bool keptAsDouble(desktop::ScriptCommand::Kind k) {
    return k == desktop::ScriptCommand::Kind::Now ||
           k == desktop::ScriptCommand::Kind::AdvanceClock;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const desktop::ScriptParse parsed =
        desktop::parseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    if (!parsed.ok && parsed.error.empty()) __builtin_trap();
    for (const desktop::ScriptCommand& c : parsed.commands)
        for (const double n : c.numbers)
            if (!std::isfinite(n) || (!keptAsDouble(c.kind) && std::fabs(n) > FLT_MAX))
                __builtin_trap();
    return 0;
}

// The command line of `velmora`: the input is its words, one a line. Any words are options or a
// one-line reason, never a crash; accepted options hold values the game can use, and nothing
// asked for is silently ignored.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    const desktop::ParseResult r = desktop::parseCommandLine(args);
    if (!r.ok && (r.error.empty() || r.error.find('\n') != std::string::npos)) __builtin_trap();
    const desktop::CommandLine& o = r.options;
    // --help and --version answer and end whatever else is asked.
    if (!r.ok || o.help || o.version) return 0;
    if (!(o.viewScale > 0.0f) || !std::isfinite(o.viewScale) || o.windowWidth < 0 ||
        o.windowHeight < 0 || (o.now && !std::isfinite(*o.now)))
        __builtin_trap();
    // The window's developer aids mean nothing headless: refused, never dropped.
    if (o.headless && (!o.captureAtExit.empty() || !o.frameStatsPath.empty())) __builtin_trap();
    return 0;
}

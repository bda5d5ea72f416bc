// velmora: the desktop program. Reads the command line, then plays in a window or runs a script.
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/command_line.h"
#include "desktop/session.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const desktop::ParseResult parsed = desktop::parseCommandLine(args);
    if (!parsed.ok) {
        std::fprintf(stderr, "velmora: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(desktop::usageText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("velmora %s\n", VELMORA_VERSION);
        return 0;
    }
    return desktop::runSession(parsed.options, argv[0]);
}

// The command line of `velmora`: what a player or a script runner may ask for, checked before
// anything starts. Unknown flags and bad values are refused with a one-line reason.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct CommandLine {
    std::string assetDir;  // empty: the default pack (see paths.h)
    std::string dataDir;   // empty: $XDG_DATA_HOME/velmora
    std::string language;  // empty: from the locale environment
    // Window in pixels (windowed) or frame size (headless); 0 = the mode's default.
    int windowWidth = 0;
    int windowHeight = 0;
    float viewScale = 1.0f;     // what the host answers to "getScaleLevel"
    std::optional<double> now;  // fixed wall clock (seconds since the epoch)
    bool reset = false;         // start from an empty store
    bool headless = false;
    std::string scriptPath;
    bool version = false;
    bool help = false;

    // Developer aids, not in --help: measurements and a window screenshot.
    std::string windowScriptPath;  // run a script against the real window
    std::string frameStatsPath;    // write frame times of the window's frames here
    std::string captureAtExit;     // PNG of the window's last frame
};

struct ParseResult {
    bool ok = false;
    std::string error;  // one line, without the program name
    CommandLine options;
};

// `args` excludes the program name. Flags take their value as the next word or after '='.
ParseResult parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

}  // namespace desktop

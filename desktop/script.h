// Scripts for `velmora --headless --script FILE`: one command a line, read and checked whole
// before anything runs, so a typo on line 40 does not leave a half-played game behind.
#pragma once

#include <string>
#include <vector>

namespace desktop {

struct ScriptCommand {
    enum class Kind {
        Wait,   // S
        Tap,    // X Y
        Drag,   // X1 Y1 X2 Y2 S
        Pinch,  // CX CY D1 D2 S
        Back,
        Video,
        Rate,
        Background,
        Foreground,
        Now,           // EPOCH
        AdvanceClock,  // S
        Screenshot,    // FILE
        Store,
        Host,
        Scene,
        Layout,
        Quit,
    };
    Kind kind = Kind::Wait;
    int line = 0;                 // 1-based line in the file
    std::vector<double> numbers;  // the numeric arguments in order
    std::string text;             // the file of `screenshot`
};

struct ScriptParse {
    bool ok = false;
    std::string error;  // "FILE:LINE: what is wrong"
    std::vector<ScriptCommand> commands;
};

// Parses the text of a script; `name` is used in messages.
ScriptParse parseScript(const std::string& text, const std::string& name);
// Reads and parses the file.
ScriptParse loadScript(const std::string& path);

}  // namespace desktop

/*
 * Turns script text into a list of checked commands, or into one message about the first mistake.
 * loadScript reads the file whole and hands it to parseScript, which strips comments, looks up the
 * first word in kSyntax and reads the rest as numbers or as a file name, as the table says.
 * Numeric commands then go through rangeProblem, which indexes the numbers without checking how
 * many there are, so their count is compared first.
 */
#include "desktop/script.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace desktop {
namespace {

using Kind = ScriptCommand::Kind;

struct Syntax {
    const char* word;
    Kind kind;
    int numbers;  // count of numeric arguments; -1 = one file name
    const char* usage;
};

// A new command needs a row here and a case in ScriptRunner::expand, whose switch adds no steps
// for a kind it does not list.
constexpr Syntax kSyntax[] = {
    {"wait", Kind::Wait, 1, "wait SECONDS"},
    {"tap", Kind::Tap, 2, "tap X Y"},
    {"drag", Kind::Drag, 5, "drag X1 Y1 X2 Y2 SECONDS"},
    {"pinch", Kind::Pinch, 5, "pinch CX CY D1 D2 SECONDS"},
    {"back", Kind::Back, 0, "back"},
    {"video", Kind::Video, 0, "video"},
    {"rate", Kind::Rate, 0, "rate"},
    {"background", Kind::Background, 0, "background"},
    {"foreground", Kind::Foreground, 0, "foreground"},
    {"now", Kind::Now, 1, "now EPOCH"},
    {"advance-clock", Kind::AdvanceClock, 1, "advance-clock SECONDS"},
    {"screenshot", Kind::Screenshot, -1, "screenshot FILE"},
    {"store", Kind::Store, 0, "store"},
    {"host", Kind::Host, 0, "host"},
    {"scene", Kind::Scene, 0, "scene"},
    {"layout", Kind::Layout, 0, "layout"},
    {"quit", Kind::Quit, 0, "quit"},
};

// strtod stops at the first character it cannot use, so comparing `end` with the word's end
// rejects "12x"; isfinite rejects "nan", "inf" and an overflowing "1e999". `out` is written even
// when the result is false.
bool toNumber(const std::string& word, double& out) {
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size() && std::isfinite(out);
}

// Positions and distances become floats in the game; a million points is far beyond any window
// and still exact to a tenth of a point, where 1e38 apart or 1e308 across would be infinite or
// lose the picture.
constexpr double kMaxPoints = 1e6;

bool outsidePoints(double v) { return v < -kMaxPoints || v > kMaxPoints; }

// The set includes \r, so a script with CRLF line ends parses like one without.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Checks the ranges that make a command meaningless rather than merely odd.
std::string rangeProblem(const ScriptCommand& c) {
    const auto& n = c.numbers;
    switch (c.kind) {
        case Kind::Wait:
            if (n[0] < 0) return "wait needs a duration of 0 or more seconds";
            if (n[0] > 86400) return "wait is limited to a day (86400 s)";
            break;
        case Kind::Tap:
            if (outsidePoints(n[0]) || outsidePoints(n[1]))
                return "tap coordinates must be within 1000000 points";
            break;
        case Kind::Drag:
        // Both kinds share a case because their first four numbers are lengths in points and the
        // fifth is the duration.
        case Kind::Pinch:
            for (int i = 0; i < 4; ++i)
                if (outsidePoints(n[i]))
                    return c.kind == Kind::Drag
                               ? "drag coordinates must be within 1000000 points"
                               : "pinch centre and distances must be within 1000000 points";
            if (n[4] < 0 || n[4] > 3600) return "the duration must be between 0 and 3600 seconds";
            if (c.kind == Kind::Pinch && (n[2] < 0 || n[3] < 0))
                return "pinch distances cannot be negative";
            break;
        case Kind::Now:
            if (n[0] < 0) return "now needs seconds since the epoch (0 or more)";
            break;
        default: break;
    }
    // advance-clock has no range of its own, so negative seconds pass and can turn the clock back.
    return {};
}

}  // namespace

ScriptParse parseScript(const std::string& text, const std::string& name) {
    ScriptParse r;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // An unknown word on the third line of a.txt gives "a.txt:3: unknown command ...".
        // Commands from earlier lines are dropped, so a failed parse yields none.
        auto fail = [&](const std::string& why) {
            r.ok = false;
            r.error = name + ":" + std::to_string(lineNo) + ": " + why;
            r.commands.clear();
            return r;
        };
        // This comes before the words are split, so a screenshot's file name cannot contain a #
        // either.
        if (const auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
        const std::string line = trim(raw);
        if (line.empty()) continue;

        std::istringstream words(line);
        std::string word;
        words >> word;
        const Syntax* syntax = nullptr;
        for (const Syntax& s : kSyntax)
            if (word == s.word) syntax = &s;
        if (!syntax) return fail("unknown command '" + word + "'");

        ScriptCommand cmd;
        cmd.kind = syntax->kind;
        cmd.line = lineNo;
        if (syntax->numbers < 0) {
            // The rest of the line is the file name, spaces included.
            cmd.text = trim(line.substr(word.size()));
            if (cmd.text.empty()) return fail("expected: " + std::string(syntax->usage));
        } else {
            std::string arg;
            while (words >> arg) {
                double v = 0;
                if (!toNumber(arg, v))
                    return fail("'" + arg + "' is not a number (expected: " + syntax->usage + ")");
                cmd.numbers.push_back(v);
            }
            // Catches too few and too many numbers before rangeProblem reads them by index. A
            // stray word, as in `back now`, has already failed above as not a number.
            if (static_cast<int>(cmd.numbers.size()) != syntax->numbers)
                return fail("expected: " + std::string(syntax->usage));
            if (const std::string why = rangeProblem(cmd); !why.empty()) return fail(why);
        }
        r.commands.push_back(std::move(cmd));
    }
    r.ok = true;
    return r;
}

ScriptParse loadScript(const std::string& path) {
    // `ok` keeps its default of false, and the message has no line number because nothing has been
    // parsed yet.
    auto unreadable = [&path](const std::string& why) {
        ScriptParse r;
        r.error = "cannot read the script " + path + why;
        return r;
    };
    // A directory opens as a stream on Linux and reads as nothing: an empty script that ran.
    std::error_code ec;
    // With `ec` a missing path gives false instead of an exception, and the failed open below then
    // reports it.
    if (std::filesystem::is_directory(path, ec)) return unreadable(": it is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadable("");
    std::ostringstream all;
    // An empty file inserts nothing, which sets failbit on `all` and not on `in`, so it parses as
    // a script without commands.
    all << in.rdbuf();
    if (in.bad()) return unreadable(": a read failed");
    return parseScript(all.str(), path);
}

}  // namespace desktop

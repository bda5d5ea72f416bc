/*
 * Turns the program's argument words into a filled set of options, or into a refusal with one line
 * of reason. A single loop takes each word as a flag, fetches its value where it needs one, and
 * hands that to a small strict parser that must use up the whole text. Rules about which flags go
 * together are checked only after the loop, so the order of the flags doesn't matter. The first
 * error ends the parse, and a repeated flag overwrites the earlier value.
 */
#include "desktop/command_line.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace desktop {
namespace {

// Strict reading on top of strtod, which by itself skips leading spaces and stops quietly at the
// first bad character. The end pointer must reach the end of the text, so "12s" fails, and
// isfinite turns away "inf", "nan" and overflows such as "1e999". On failure `out` may already be
// changed.
bool parseDouble(const std::string& text, double& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// from_chars skips no spaces and takes no plus sign, but it does take a minus, so callers check
// the range themselves. "960px" fails because reading stops before the end; a number too big for
// int fails through `ec`.
bool parseInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// "540x960": both sides whole pixels within what a desktop can show.
bool parseWindow(const std::string& text, int& w, int& h) {
    // Splits at the first small 'x'. In "540x960x2" the second half is "960x2", which parseInt
    // refuses.
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    if (!parseInt(std::string_view(text).substr(0, x), w)) return false;
    if (!parseInt(std::string_view(text).substr(x + 1), h)) return false;
    return w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
}

// ISO 639-1: two ASCII letters, any case.
bool parseLanguage(const std::string& text, std::string& out) {
    if (text.size() != 2) return false;
    out.clear();
    for (char c : text) {
        // The cast matters: isalpha and tolower are undefined for negative values, which a plain
        // char can hold for bytes above 127.
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return true;
}

}  // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    CommandLine& o = r.options;
    // Returns a copy of the result, so a caller can write `return fail(...)`. Options read before
    // the error stay in it; only `ok` tells whether they may be used.
    auto fail = [&r](std::string message) {
        r.ok = false;
        r.error = std::move(message);
        return r;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        // Only words starting with "--" are split, at their first '=': "--assets=a=b" becomes
        // "--assets" with the value "a=b". An optional keeps "--assets=" (an empty value) apart
        // from "--assets" (none given).
        if (flag.rfind("--", 0) == 0) {
            if (const auto eq = flag.find('='); eq != std::string::npos) {
                inlineValue = flag.substr(eq + 1);
                flag.resize(eq);
            }
        }
        // Fetches the flag's value: after '=' or the next word.
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            // "--assets --reset" is a forgotten value, not a directory named "--reset".
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
            // Moves the loop's own index, so the value isn't read as a flag in the next round.
            out = args[++i];
            return true;
        };
        auto noValue = [&]() { return !inlineValue.has_value(); };
        std::string v;

        // The last `else` below stands for "--capture". A flag added to this condition needs its
        // own branch, or its value lands in `captureAtExit`.
        if (flag == "--assets" || flag == "--data-dir" || flag == "--script" ||
            flag == "--window-script" || flag == "--frame-stats" || flag == "--capture") {
            if (!value(v)) return fail(flag + " needs a value");
            if (v.empty()) return fail(flag + " needs a non-empty value");
            if (flag == "--assets")
                o.assetDir = v;
            else if (flag == "--data-dir")
                o.dataDir = v;
            else if (flag == "--script")
                o.scriptPath = v;
            else if (flag == "--window-script")
                o.windowScriptPath = v;
            else if (flag == "--frame-stats")
                o.frameStatsPath = v;
            else
                o.captureAtExit = v;
        } else if (flag == "--lang") {
            if (!value(v)) return fail("--lang needs a language code such as en or fr");
            if (!parseLanguage(v, o.language))
                return fail("--lang: '" + v +
                            "' is not a two-letter language code such as en or fr");
        } else if (flag == "--window") {
            if (!value(v)) return fail("--window needs a size such as 540x960");
            if (!parseWindow(v, o.windowWidth, o.windowHeight))
                return fail("--window: '" + v +
                            "' is not a size WxH between 64x64 and 16384x16384");
        } else if (flag == "--view-scale") {
            if (!value(v)) return fail("--view-scale needs a number such as 0.9");
            double d = 0;
            // The game keeps the scale as a float: 1e-320 is above 0 as a double but 0 (or a
            // denormal) as a float, so the float is what gets checked.
            const float f = parseDouble(v, d) && d > 0.0 && d <= 4.0 ? static_cast<float>(d) : 0;
            if (!std::isnormal(f))
                return fail("--view-scale: '" + v + "' is not a number above 0 and at most 4");
            o.viewScale = f;
        } else if (flag == "--now") {
            if (!value(v)) return fail("--now needs seconds since the epoch");
            double t = 0;
            if (!parseDouble(v, t) || t < 0.0)
                return fail("--now: '" + v + "' is not a number of seconds since the epoch");
            o.now = t;
        } else if (flag == "--reset" || flag == "--headless" || flag == "--version" ||
                   flag == "--help") {
            // Catches "--reset=1". In "--reset 1" the "1" is left for the next round and refused
            // there as an unknown option.
            if (!noValue()) return fail(flag + " takes no value");
            if (flag == "--reset")
                o.reset = true;
            else if (flag == "--headless")
                o.headless = true;
            else if (flag == "--version")
                o.version = true;
            else
                o.help = true;
        } else if (flag == "-h") {
            o.help = true;
        } else {
            // Shows the word as typed, with any '=' part, since `flag` may have been cut. Bare
            // words without dashes end here too.
            return fail("unknown option '" + args[i] + "' (try --help)");
        }
    }

    // Comes before the combination checks, so "--help --headless" succeeds without a script. A bad
    // flag or value beside "--help" still fails, because the loop has already run.
    if (o.help || o.version) {
        r.ok = true;
        return r;
    }
    // Together with the next check, this makes "--headless" and "--script" valid only as a pair.
    if (o.headless && o.scriptPath.empty()) return fail("--headless needs --script FILE");
    if (!o.scriptPath.empty() && !o.headless) return fail("--script needs --headless");
    if (o.headless && !o.windowScriptPath.empty())
        return fail("--window-script cannot be used with --headless");
    // Both measure the window; a headless run has neither frames on a real clock nor a window.
    if (o.headless && !o.frameStatsPath.empty())
        return fail("--frame-stats measures window frames and cannot be used with --headless");
    if (o.headless && !o.captureAtExit.empty())
        return fail(
            "--capture saves the window's last frame and cannot be used with --headless (use the "
            "script's screenshot command)");
    r.ok = true;
    return r;
}

// The defaults and script commands are plain text here, tied to no constant, so a change to either
// must be repeated by hand.
std::string usageText() {
    return "usage: velmora [--assets DIR] [--data-dir DIR] [--lang CODE] [--window WxH]\n"
           "               [--view-scale F] [--now EPOCH] [--reset] [--headless --script FILE]\n"
           "               [--version] [--help]\n"
           "\n"
           "  --assets DIR       the asset pack (default: build/assets of this checkout, else\n"
           "                     the installed share/velmora/assets)\n"
           "  --data-dir DIR     where the saved game lives (default: $XDG_DATA_HOME/velmora,\n"
           "                     usually ~/.local/share/velmora)\n"
           "  --lang CODE        interface language, e.g. en, fr, de (default: from LC_ALL,\n"
           "                     LC_MESSAGES or LANG)\n"
           "  --window WxH       window size in pixels (default 540x960); with --headless the\n"
           "                     frame size (default 768x1366)\n"
           "  --view-scale F     the view scale the host reports to the game (default 1.0)\n"
           "  --now EPOCH        fix the wall clock the daily features read (seconds since 1970)\n"
           "  --reset            start from a fresh saved game (the old one is deleted)\n"
           "  --headless --script FILE\n"
           "                     play the script FILE without a window; results on stdout\n"
           "  --version, --help\n"
           "\n"
           "Script commands, one a line (coordinates in design points from the bottom-left):\n"
           "  wait S | tap X Y | drag X1 Y1 X2 Y2 S | pinch CX CY D1 D2 S | back\n"
           "  video | rate | background | foreground | now EPOCH | advance-clock S\n"
           "  screenshot FILE | store | host | scene | quit      (# starts a comment)\n"
           "\n"
           "In the window: the mouse is a finger; the wheel, a trackpad pinch, or a right-button\n"
           "(or Ctrl+) drag zooms; Escape is the back key.\n";
}

}  // namespace desktop

// Warnings on standard error, one line each: "velmora: <category>: <message>". Every category can
// be silenced on its own. Safe to call from any thread.
#pragma once

#include <functional>
#include <string>

namespace eng {

enum class LogCategory { General, Assets, Store, Audio, Host, Particles, Script, Check };

// Lower-case name used in the line ("store", "audio", ...).
const char* logCategoryName(LogCategory category);

// Prints the warning unless its category is silenced.
void logWarning(LogCategory category, const std::string& message);
// Prints the warning the first time `onceKey` is seen in that category (a missing file is
// reported once however often it is asked for). A silenced warning still counts as seen.
void warnOnce(LogCategory category, const std::string& onceKey, const std::string& message);
void setWarningsSilenced(LogCategory category, bool silenced);
// Where warning lines go instead of standard error (a phone's system log); nullptr puts standard
// error back. Set it before other threads start.
using LogSink = std::function<void(LogCategory category, const std::string& message)>;
void setLogSink(LogSink sink);
bool warningsSilenced(LogCategory category);
// Forgets every warnOnce key, so tests start from a clean slate.
void resetWarnOnce();

}  // namespace eng

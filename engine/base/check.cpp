/*
 * Logs a failed check as a warning in the Check category, then aborts or returns false, as
 * VELMORA_VALIDATE decided at compile time.
 */
#include "engine/base/check.h"

#include <cstdlib>
#include <string>

#include "engine/base/log.h"

namespace eng {

bool validationEnabled() {
#ifdef VELMORA_VALIDATE
    return true;
#else
    return false;
#endif
}

namespace detail {

bool checkFailed(const char* file, int line, const char* condition, const char* message) {
    logWarning(LogCategory::Check, std::string(file) + ":" + std::to_string(line) + ": " + message +
                                       " (" + condition + ")");
    // Silencing the Check category hides the line above but does not stop this abort.
    if (validationEnabled()) std::abort();
    return false;
}

}  // namespace detail
}  // namespace eng

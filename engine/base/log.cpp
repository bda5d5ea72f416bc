/*
 * Turns a category and a message into one line of output, sent to the installed sink or else to
 * standard error. Both warning calls meet in logWarning, which tests the category's flag before
 * anything else. warnOnce puts a filter in front of it that remembers pairs of category and key.
 */
#include "engine/base/log.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace eng {
namespace {

// Must cover every LogCategory value, because indexOf uses the enum value as an array index with
// no bounds check: Check, the last one, is 7.
constexpr std::size_t kCategoryCount = 8;

std::array<std::atomic<bool>, kCategoryCount>& silencedFlags() {
    static std::array<std::atomic<bool>, kCategoryCount> flags{};
    return flags;
}

std::mutex& onceMutex() {
    static std::mutex m;
    return m;
}

std::set<std::pair<int, std::string>>& onceKeys() {
    static std::set<std::pair<int, std::string>> keys;
    return keys;
}

std::size_t indexOf(LogCategory category) { return static_cast<std::size_t>(category); }

LogSink& sink() {
    static LogSink s;
    return s;
}

}  // namespace

const char* logCategoryName(LogCategory category) {
    switch (category) {
        case LogCategory::General: return "general";
        case LogCategory::Assets: return "assets";
        case LogCategory::Store: return "store";
        case LogCategory::Audio: return "audio";
        case LogCategory::Host: return "host";
        case LogCategory::Particles: return "particles";
        case LogCategory::Script: return "script";
        case LogCategory::Check: return "check";
    }
    return "general";
}

void logWarning(LogCategory category, const std::string& message) {
    if (warningsSilenced(category)) return;
    if (const LogSink& out = sink()) {
        out(category, message);
        return;
    }
    // One fprintf per line so lines from two threads never interleave.
    std::fprintf(stderr, "velmora: %s: %s\n", logCategoryName(category), message.c_str());
}

void warnOnce(LogCategory category, const std::string& onceKey, const std::string& message) {
    {
        std::lock_guard<std::mutex> lock(onceMutex());
        // emplace reports false for a pair already in the set; the same key under another category
        // is a new pair.
        if (!onceKeys().emplace(static_cast<int>(category), onceKey).second) return;
    }
    // Runs after the lock is released, so a sink that itself calls warnOnce does not block on
    // onceMutex.
    logWarning(category, message);
}

void setWarningsSilenced(LogCategory category, bool silenced) {
    silencedFlags()[indexOf(category)].store(silenced);
}

void setLogSink(LogSink s) { sink() = std::move(s); }

bool warningsSilenced(LogCategory category) { return silencedFlags()[indexOf(category)].load(); }

void resetWarnOnce() {
    std::lock_guard<std::mutex> lock(onceMutex());
    onceKeys().clear();
}

}  // namespace eng

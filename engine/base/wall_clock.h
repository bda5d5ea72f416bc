// The wall clock the daily calendars read: seconds since the Unix epoch. The system clock unless
// a fixed "now" was set (tests and scripts), which then moves only when advanced. Thread-safe.
#pragma once

namespace eng {

// Seconds since the epoch, with fractions.
double wallClockNow();
// Fixes "now" at that moment until the next call of any of these.
void setWallClockNow(double secondsSinceEpoch);
// Moves the clock forward by `seconds` (negative moves it back). On the system clock this first
// fixes "now" at the current system time, so the result is a fixed clock too.
void advanceWallClock(double seconds);
// Back to the system clock.
void useSystemWallClock();
bool wallClockIsFixed();

}  // namespace eng

// Stand-ins for calls that some platforms' C and C++ libraries lack (the browser build's has no
// renameat2 and no floating-point std::to_chars). Built everywhere, so the native tests check
// them against the real calls.
#pragma once

#include <string>

namespace eng::portable {

// The shortest decimal text that reads back as exactly `d`, as std::to_chars writes it: with
// `fixed`, never an exponent; otherwise whichever of plain and exponent form is shorter (plain on
// a tie). "inf", "-inf", "nan" and "-nan" for the non-finite values.
std::string shortestDouble(double d, bool fixed);

// Moves `from` to `to` unless `to` exists, by hard link then unlink. False with errno set (EEXIST
// when `to` exists); both names are left as they were when it fails.
bool renameByLink(const std::string& from, const std::string& to);

// The same for file systems without hard links: looks, then renames. Only for a process that is
// alone with its files (the browser's in-memory file system), where nothing can come between.
bool renameAfterCheck(const std::string& from, const std::string& to);

}  // namespace eng::portable

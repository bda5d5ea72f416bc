/*
 * Turns doubles into short round-trip text and moves files without overwriting an existing target.
 * shortestDouble settles the sign, non-finite values and zero itself, then has shortestDigits
 * split the magnitude into digits and a decimal exponent, from which both written forms are built.
 * The two rename functions share no state and report failure through errno.
 */
#include "engine/base/portable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng::portable {
namespace {

// The fewest significant digits that read back exactly, and the decimal exponent of the first.
void shortestDigits(double magnitude, std::string& digits, int& exponent) {
    char buffer[40];
    // Seventeen significant digits identify every IEEE double, so the last round needs no
    // read-back.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, magnitude);
        if (precision == 17 || std::strtod(buffer, nullptr) == magnitude) break;
    }
    // "d.ddde+XX"
    const char* e = std::strchr(buffer, 'e');
    digits.clear();
    for (const char* p = buffer; p < e; ++p)
        if (*p != '.') digits.push_back(*p);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    exponent = std::atoi(e + 1);
}

std::string plainForm(const std::string& digits, int exponent) {
    const int n = static_cast<int>(digits.size());
    // Digits "12" with exponent 3 need 3 - 2 + 1 = 2 zeros: "1200".
    if (exponent >= n - 1)
        return digits + std::string(static_cast<std::size_t>(exponent - n + 1), '0');
    if (exponent >= 0)
        return digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    // Digits "5" with exponent -3 get two zeros after the point: "0.005".
    return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
}

std::string exponentForm(const std::string& digits, int exponent) {
    std::string out(1, digits[0]);
    // Appended in place: GCC 12 at -O3 sees a false overlap (-Wrestrict) in "." + substr.
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + tail;
}

}  // namespace

std::string shortestDouble(double d, bool fixed) {
    // signbit, unlike d < 0, also catches -0.0 and a negative NaN.
    const std::string sign = std::signbit(d) ? "-" : "";
    if (std::isnan(d)) return sign + "nan";
    if (std::isinf(d)) return sign + "inf";
    if (d == 0.0) return sign + "0";
    std::string digits;
    int exponent = 0;
    shortestDigits(std::fabs(d), digits, exponent);
    const std::string plain = plainForm(digits, exponent);
    if (fixed) return sign + plain;
    const std::string scientific = exponentForm(digits, exponent);
    // 100000 becomes "1e+05" (5 characters against 6); 10000 ties at 5 and stays plain.
    return sign + (scientific.size() < plain.size() ? scientific : plain);
}

bool renameByLink(const std::string& from, const std::string& to) {
    // link refuses an existing target itself, so no other process can slip in between check and
    // creation.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    return ::unlink(from.c_str()) == 0;
}

bool renameAfterCheck(const std::string& from, const std::string& to) {
    struct stat st {};
    // lstat does not follow symbolic links, so even a dangling link counts as an existing target.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace eng::portable

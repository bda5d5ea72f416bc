// What the store's durability tests share: their settings from the environment and the `store`
// script command's output read back as values.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace e2e {

// A whole number from the environment, or the fallback when it is unset or empty.
inline int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// key -> "type<TAB>value", as the `store` script command prints them.
using Values = std::map<std::string, std::string>;

inline Values parseDump(const std::string& text) {
    Values v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) v[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return v;
}

}  // namespace e2e
